#include "vlog_linter/rule_docs.hpp"

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "vlog_linter/registry.hpp"

namespace vlog_linter {
namespace {

constexpr std::string_view Introduction =
    "# tarvex lint rules\n\n"

    "Generated from the rule registry by `vlog_linter::rules_markdown` — do not edit by hand.\n\n"

    "Every rule is in one of three **severity** classes, and the class is a word `--select` and `--ignore` accept "
    "wherever a rule name fits (`--ignore style`, `--select error`). **error** is code that would very likely fail to "
    "compile, elaborate or synthesize; **warning** is code that compiles but very likely does not mean what it says; "
    "**style** is code that is correct and reads badly.\n\n"

    "A rule marked **on** runs for a plain `tarvex check`; the others need `--select <name>`. A rule marked "
    "**on (project)** runs by default only where tarvex can see the other files of the project — `tarvex check <dir>`, "
    "or the language server — because its one false-positive mode is a use in another file; over a single file or a "
    "stdin buffer it is off and must be selected. Any rule can be turned off with `--ignore <name>`, with `ignore` "
    "under `[lint]` in `tarvex.toml`, or waived in the source with `// tarvex: waive <name>`.\n\n"

    "A rule with **options** is configured in a `[lint.<rule-name>]` table of a `tarvex.toml`, or from an editor with "
    "`tarvex.lint.options`; an option nobody sets reads the default listed with it. An unknown option name, a value of "
    "the wrong kind, an integer out of range and a pattern that does not compile are all refused by `tarvex check`, "
    "naming the file and the line; formatting does not read them.\n\n";

std::string_view description_of(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "code that would very likely fail to compile, elaborate or synthesize";
    case Severity::Warning:
      return "code that compiles but very likely does not mean what it says";
    case Severity::Style:
      return "code that is correct and reads badly";
  }
  base::throw_broken_invariant("unknown severity");
}

std::string_view default_word(const Rule& rule) {
  if (rule.default_on) return "**on**";
  return rule.needs_workspace ? "**on (project)**" : "off";
}

std::string_view fix_word(const Rule& rule) { return rule.fix ? word_of(*rule.fix) : "none"; }

std::string kind_text(const OptionSpec& option) {
  switch (option.kind) {
    case OptionKind::Bool:
      return "boolean";
    case OptionKind::Int:
      return fmt::format("integer {}–{}", option.min, option.max);
    case OptionKind::String:
      return "string";
    case OptionKind::Pattern:
      return "pattern";
    case OptionKind::StringList:
      return "list of strings";
    case OptionKind::PatternList:
      return "list of patterns";
    case OptionKind::WordList:
      return fmt::format("one or more of {} joined with `|`", base::join(option.allowed, ", "));
  }
  base::throw_broken_invariant("unknown kind of option");
}

// As it would be written in `tarvex.toml`.
std::string default_text(const OptionSpec& option) {
  if (option.kind == OptionKind::Bool) return fmt::format("{}", option.default_bool);
  if (option.kind == OptionKind::Int) return fmt::format("{}", option.default_int);
  if (option.kind != OptionKind::StringList && option.kind != OptionKind::PatternList) {
    return fmt::format("\"{}\"", option.default_text);
  }
  return option.default_list.empty() ? "[]" : fmt::format("[\"{}\"]", base::join(option.default_list, "\", \""));
}

// A bare `|` would end the cell, even between backticks.
std::string cell(std::string_view text) { return base::join(base::split(text, '|'), "\\|"); }

std::string summary_table() {
  std::string table = "| Rule | Severity | Default | Fix |\n|---|---|---|---|\n";
  for (const Rule* rule : all_rules()) {
    table += fmt::format("| [`{0}`](#{0}) | {1} | {2} | {3} |\n", rule->name, word_of(rule->severity),
                         default_word(*rule), fix_word(*rule));
  }
  return table + "\n";
}

std::string options_table(const Rule& rule) {
  if (rule.options.empty()) return {};
  std::string table = "| Option | Kind | Default | Meaning |\n|---|---|---|---|\n";
  for (const OptionSpec& option : rule.options) {
    table += fmt::format("| `{}` | {} | `{}` | {} |\n", option.name, cell(kind_text(option)),
                         cell(default_text(option)), cell(option.description));
  }
  return table + "\n";
}

std::string section(const Rule& rule) {
  std::string summary(rule.summary);
  if (!summary.empty()) summary.front() = base::to_upper(summary.front());
  return fmt::format("## {}\n\n{}.\n\n- Severity: {}\n- Default: {}\n- Fix: {}\n\n{}\n\n{}", rule.name, summary,
                     word_of(rule.severity), default_word(rule), fix_word(rule), rule.doc, options_table(rule));
}

}  // namespace

std::string rules_markdown() {
  std::string document = std::string(Introduction) + summary_table();
  for (const Severity severity : Severities) {
    document += fmt::format("# {} — {}\n\n", word_of(severity), description_of(severity));
    for (const Rule* rule : rules_named(word_of(severity))) document += section(*rule);
  }
  return document;
}

}  // namespace vlog_linter
