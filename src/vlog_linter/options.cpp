#include "vlog_linter/options.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/config.hpp"
#include "vlog_linter/regex.hpp"
#include "vlog_linter/registry.hpp"

namespace vlog_linter {
namespace {

using TextList = std::vector<std::string>;

auto expected(const OptionSpec& spec, std::string_view what, std::string_view raw) {
  return base::fail(fmt::format("`{}` expects {}, found `{}`", spec.name, what, raw));
}

// There are no escapes, so that a pattern is written with single backslashes.
base::Result<std::string> unquote(const OptionSpec& spec, std::string_view raw) {
  std::string_view inner = raw;
  if (!base::consume_prefix(inner, "\"") || !base::consume_suffix(inner, "\"") || inner.contains('"')) {
    return expected(spec, "a quoted string", raw);
  }
  return std::string(inner);
}

// The trimmed pieces between the commas that stand outside strings; none when a string stays open.
std::optional<std::vector<std::string_view>> split_elements(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      in_string = !in_string;
    } else if (in_string && text[i] == '\\') {
      ++i;
    } else if (!in_string && text[i] == ',') {
      pieces.push_back(base::trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (in_string) return std::nullopt;
  if (const std::string_view last = base::trim(text.substr(start)); !last.empty()) pieces.push_back(last);
  return pieces;
}

base::Result<TextList> parse_list(const OptionSpec& spec, std::string_view raw) {
  std::string_view inner = raw;
  if (!base::consume_prefix(inner, "[") || !base::consume_suffix(inner, "]")) {
    return expected(spec, R"(a list like `["a", "b"]`)", raw);
  }
  const auto pieces = split_elements(inner);
  if (!pieces) return expected(spec, "a list whose every string is closed", raw);
  TextList list;
  for (const std::string_view piece : *pieces) list.push_back(TRY(unquote(spec, piece)));
  return list;
}

bool fits(OptionKind kind, const OptionValue& value) {
  if (kind == OptionKind::Bool) return std::holds_alternative<bool>(value);
  if (kind == OptionKind::Int) return std::holds_alternative<std::int64_t>(value);
  if (kind == OptionKind::StringList || kind == OptionKind::PatternList) return std::holds_alternative<TextList>(value);
  return std::holds_alternative<std::string>(value);
}

// In the order of OptionKind, and of the alternatives of OptionValue.
constexpr std::string_view KindPhrases[] = {
    "a boolean",
    "an integer",
    "a string",
    "a pattern",
    "a list of strings",
    "a list of patterns",
    "a `|`-separated word list",
};
constexpr std::string_view ValuePhrases[] = {"a boolean", "an integer", "a string", "a list"};

base::Result<void> check_bounds(const OptionSpec& spec, std::int64_t value) {
  if (spec.min <= value && value <= spec.max) return {};
  return base::fail(fmt::format("`{}` must be between {} and {}, found {}", spec.name, spec.min, spec.max, value));
}

base::Result<void> check_pattern(const OptionSpec& spec, std::string_view pattern) {
  const base::Result<Regex> regex = Regex::compile(pattern);
  if (regex) return {};
  return base::fail(fmt::format("`{}`: `{}` is not a valid pattern: {}", spec.name, pattern, regex.error()));
}

base::Result<void> check_words(const OptionSpec& spec, std::string_view text) {
  std::vector<std::string_view> words = base::split(text, '|');
  std::ranges::transform(words, words.begin(), base::trim);
  if (std::ranges::any_of(words, &std::string_view::empty)) {
    return base::fail(fmt::format("`{}`: empty word in `{}`", spec.name, text));
  }
  for (const std::string_view word : words) {
    if (std::ranges::find(spec.allowed, word) != spec.allowed.end()) continue;
    return base::fail(fmt::format("`{}`: `{}` is not one of {}", spec.name, word, base::join(spec.allowed, ", ")));
  }
  return {};
}

}  // namespace

void RuleOptions::insert(std::string_view rule, std::string_view option, OptionValue value) {
  values_.insert_or_assign({std::string(rule), std::string(option)}, std::move(value));
}

base::Result<void> RuleOptions::insert_raw(std::string_view rule, std::string_view option, std::string_view raw) {
  const OptionSpec* spec = TRY(options::spec_of(rule, option));
  OptionValue parsed = TRY(options::parse_raw(*spec, raw));
  insert(rule, option, TRY(options::check(*spec, std::move(parsed))));
  return {};
}

const OptionValue* RuleOptions::find(std::string_view rule, std::string_view option) const {
  // There are a few dozen options in all, and a search needs no key to be built.
  for (const auto& [key, value] : values_) {
    if (key.first == rule && key.second == option) return &value;
  }
  return nullptr;
}

base::Result<RuleOptions> rule_options(const tarvex_core::FileConfig& config) {
  RuleOptions values;
  for (const tarvex_core::LintOption& entry : config.lint_options) {
    if (const auto stored = values.insert_raw(entry.rule, entry.key, entry.raw); !stored) {
      return base::fail(
          fmt::format("{}:{}: rule `{}` {}", config.display_path(), entry.line, entry.rule, stored.error()));
    }
  }
  return values;
}

namespace options {

base::Result<const OptionSpec*> spec_of(std::string_view rule, std::string_view option) {
  const Rule* owner = rule_by_name(rule);
  if (!owner) return base::fail(fmt::format("unknown rule `{}`", rule));
  if (owner->options.empty()) return base::fail(fmt::format("rule `{}` takes no options", rule));
  if (const OptionSpec* spec = owner->option(option)) return spec;

  std::vector<std::string_view> names;
  for (const OptionSpec& spec : owner->options) names.push_back(spec.name);
  return base::fail(fmt::format("rule `{}` has no option `{}`; it has: {}", rule, option, base::join(names, ", ")));
}

base::Result<OptionValue> parse_raw(const OptionSpec& spec, std::string_view raw) {
  raw = base::trim(raw);
  switch (spec.kind) {
    case OptionKind::Bool:
      if (raw == "true" || raw == "false") return raw == "true";
      return expected(spec, "`true` or `false`", raw);
    case OptionKind::Int:
      if (const auto value = base::parse_signed(raw)) return *value;
      return expected(spec, "an integer", raw);
    case OptionKind::StringList:
    case OptionKind::PatternList:
      return TRY(parse_list(spec, raw));
    case OptionKind::String:
    case OptionKind::Pattern:
    case OptionKind::WordList:
      break;
  }
  return TRY(unquote(spec, raw));
}

base::Result<OptionValue> check(const OptionSpec& spec, OptionValue value) {
  if (!fits(spec.kind, value)) {
    return base::fail(fmt::format("`{}` expects {}, found {}", spec.name, KindPhrases[std::to_underlying(spec.kind)],
                                  ValuePhrases[value.index()]));
  }
  if (spec.kind == OptionKind::Int) TRY(check_bounds(spec, std::get<std::int64_t>(value)));
  if (spec.kind == OptionKind::Pattern) TRY(check_pattern(spec, std::get<std::string>(value)));
  if (spec.kind == OptionKind::WordList) TRY(check_words(spec, std::get<std::string>(value)));
  if (spec.kind == OptionKind::PatternList) {
    for (const std::string& pattern : std::get<TextList>(value)) TRY(check_pattern(spec, pattern));
  }
  return value;
}

}  // namespace options
}  // namespace vlog_linter
