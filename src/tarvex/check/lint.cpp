#include "tarvex/check/lint.hpp"

#include <fmt/core.h>

#include "base/contain.hpp"
#include "base/os/files.hpp"
#include "tarvex_core/atomic.hpp"
#include "vlog_fixer/fix.hpp"
#include "vlog_linter/parse_errors.hpp"

namespace tarvex {
namespace {

using vlog_linter::LintResult;
using vlog_linter::ParsedSource;

// What became of the text: the findings that are left in it, and the text itself when `--fix` changed it.
struct Linted {
  LintResult lint;
  vlog_parser::LineIndex lines;  // of the text that is left
  std::vector<FileError> syntax_errors;
  std::optional<std::string> fixed_text;
  std::size_t fixed = 0;
};

// No rule reads what the parser skipped, so a text that does not parse was only partly checked: the first error of
// each fault says where.
std::vector<FileError> syntax_errors(const ParsedSource& source) {
  if (const std::optional<vlog_parser::LexError>& error = source.lex_error) {
    return {{.rule = FileError::Lex, .message = error->message, .at = vlog_parser::LineCol{error->line, error->col}}};
  }
  std::vector<FileError> errors;
  for (const vlog_parser::ParseDiagnostic* error : vlog_linter::reported_parse_errors(source.diagnostics)) {
    errors.push_back({.rule = FileError::Parse, .message = error->message, .at = {{error->line, error->col}}});
  }
  return errors;
}

Linted lint_parsed(ParsedSource& source, const TextLint& lint) {
  return {.lint = lint(source), .lines = std::move(source.lines), .syntax_errors = syntax_errors(source)};
}

// `source` is `text` parsed.
base::Result<Linted> lint_text(ParsedSource source, std::string_view text, const TextLint& lint, FixPolicy policy) {
  if (!policy.fix) return lint_parsed(source, lint);

  const auto up_to = policy.unsafe ? vlog_linter::Applicability::Unsafe : vlog_linter::Applicability::Safe;
  vlog_fixer::FixedText fixed = TRY(vlog_fixer::fix_text(source, lint, up_to));
  Linted linted{.lint = std::move(fixed.lint), .lines = std::move(source.lines), .fixed = fixed.fixed};
  if (fixed.text == text) {
    linted.syntax_errors = syntax_errors(source);
  } else {
    // The fixes may have mended a parse error, though never made one.
    ParsedSource fixed_source = ParsedSource::parse(fixed.text);
    linted.syntax_errors = syntax_errors(fixed_source);
    linted.lines = std::move(fixed_source.lines);
    linted.fixed_text = std::move(fixed.text);
  }
  return linted;
}

Report report_of(std::string name, Linted linted) {
  Report report{.name = std::move(name),
                .lines = std::move(linted.lines),
                .violations = std::move(linted.lint.violations),
                .waivers_used = std::move(linted.lint.waivers_used),
                .errors = std::move(linted.syntax_errors),
                .fixed = linted.fixed};
  return report;
}

}  // namespace

LintResult TextLint::operator()(const ParsedSource& source) const {
  std::optional<Elsewhere> elsewhere;
  if (census && !assumed) elsewhere.emplace(*census, own_words, path ? path->file_name().value_or("") : "");
  const vlog_linter::LintSettings lint_settings{
      .path = path,
      .options = &ruleset.options,
      .oracle = assumed     ? assumed
                : elsewhere ? &*elsewhere
                            : nullptr,
      .indent = settings.formatter.indent,
      .line_length = settings.formatter.line_length,
  };
  return vlog_linter::lint_with(vlog_linter::LintContext(source, lint_settings), ruleset.rules, waivers);
}

Report lint_file(const Job& job, const TextLint& lint, FixPolicy policy) {
  std::string name = job.path.bytes();
  const base::Result<std::string> text = job.read();
  if (!text) return Report::failed(name, {.rule = FileError::Read, .message = text.error()});

  base::Result<base::Result<Linted>, base::Thrown> outcome = base::contain([&] {
    // The file's text outlives its reading, so it is parsed where it stands.
    return lint_text(ParsedSource::parse_in_place(*text), *text, lint, policy);
  });
  if (!outcome) {
    return Report::failed(name, {.rule = FileError::Internal, .message = outcome.error().sentence("linting")});
  }
  if (!*outcome) return Report::failed(name, {.rule = FileError::Fix, .message = outcome->error()});

  Linted& linted = **outcome;
  std::vector<std::string> warnings;
  if (linted.fixed_text) {
    const base::Result<tarvex_core::Leftovers> written =
        tarvex_core::rewrite_atomic(job.path, *text, *linted.fixed_text, *policy.waits);
    if (!written) {
      // The lint ran; only the fixes are not on disk, so the findings are those of the text as it stands.
      ParsedSource as_it_stands = ParsedSource::parse_in_place(*text);
      Report report = report_of(name, lint_parsed(as_it_stands, lint));
      report.errors = {{.rule = FileError::Write, .message = "the fixes could not be written: " + written.error()}};
      report.unwritten = true;
      return report;
    }
    for (const tarvex_core::Leftover& leftover : *written) {
      warnings.push_back(leftover.sentence(leftover.path.display()));
    }
  }
  Report report = report_of(std::move(name), std::move(linted));
  report.warnings = std::move(warnings);
  return report;
}

std::optional<Report> lint_file_once(const Job& job, const TextLint& lint,
                                     base::FunctionRef<void(const ParsedSource&)> learn) {
  std::string name = job.path.bytes();
  const base::Result<std::string> text = job.read();
  if (!text) return Report::failed(name, {.rule = FileError::Read, .message = text.error()});

  base::Result<Linted, base::Thrown> linted = base::contain([&] {
    ParsedSource source = ParsedSource::parse_in_place(*text);
    learn(source);
    return lint_parsed(source, lint);
  });
  if (!linted) return std::nullopt;
  return report_of(std::move(name), *std::move(linted));
}

Report lint_stdin(std::string name, std::string_view text, const TextLint& lint) {
  return report_of(std::move(name), *lint_text(ParsedSource::parse(text), text, lint, {}));
}

}  // namespace tarvex
