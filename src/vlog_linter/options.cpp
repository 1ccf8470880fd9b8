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
  return base::fail(fmt::format("`{}` expects {}, found `{}`", spec.name, what, base::echoed(raw)));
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
  return base::fail(
      fmt::format("`{}`: `{}` is not a valid pattern: {}", spec.name, base::echoed(pattern), regex.error()));
}

base::Result<void> check_words(const OptionSpec& spec, std::string_view text) {
  std::vector<std::string_view> words = base::split(text, '|');
  std::ranges::transform(words, words.begin(), base::trim);
  if (std::ranges::any_of(words, &std::string_view::empty)) {
    return base::fail(fmt::format("`{}`: empty word in `{}`", spec.name, base::echoed(text)));
  }
  for (const std::string_view word : words) {
    if (std::ranges::find(spec.allowed, word) != spec.allowed.end()) continue;
    return base::fail(
        fmt::format("`{}`: `{}` is not one of {}", spec.name, base::echoed(word), base::join(spec.allowed, ", ")));
  }
  return {};
}

std::optional<Regex> compiled(std::string_view pattern) {
  base::Result<Regex> regex = Regex::compile(pattern);
  return regex ? std::optional(*std::move(regex)) : std::nullopt;
}

// None when the option takes no patterns, or the value is of another kind.
std::optional<CompiledPatterns> compiled(const OptionSpec& spec, const OptionValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (spec.kind == OptionKind::Pattern && text) return CompiledPatterns{compiled(*text)};
  const auto* list = std::get_if<TextList>(&value);
  if (spec.kind != OptionKind::PatternList || !list) return std::nullopt;
  CompiledPatterns patterns;
  for (const std::string& pattern : *list) patterns.push_back(compiled(pattern));
  return patterns;
}

OptionValue default_value(const OptionSpec& spec) {
  if (spec.kind == OptionKind::PatternList) return TextList(spec.default_list.begin(), spec.default_list.end());
  return std::string(spec.default_text);
}

std::map<const OptionSpec*, CompiledPatterns> compiled_defaults() {
  std::map<const OptionSpec*, CompiledPatterns> defaults;
  for (const Rule* rule : all_rules()) {
    for (const OptionSpec& spec : rule->options) {
      if (std::optional<CompiledPatterns> patterns = compiled(spec, default_value(spec))) {
        defaults.emplace(&spec, *std::move(patterns));
      }
    }
  }
  return defaults;
}

// There are a few dozen options in all, and a search needs no key to be built.
template <class Map>
const typename Map::mapped_type* find_in(const Map& map, std::string_view rule, std::string_view option) {
  for (const auto& [key, value] : map) {
    if (key.first == rule && key.second == option) return &value;
  }
  return nullptr;
}

}  // namespace

void RuleOptions::insert(std::string_view rule, std::string_view option, OptionValue value) {
  Key key{rule, option};
  patterns_.erase(key);
  if (const base::Result<const OptionSpec*> spec = options::spec_of(rule, option)) {
    if (std::optional<CompiledPatterns> patterns = compiled(**spec, value)) {
      patterns_.insert_or_assign(key, *std::move(patterns));
    }
  }
  values_.insert_or_assign(std::move(key), std::move(value));
}

base::Result<void> RuleOptions::insert_raw(std::string_view rule, std::string_view option, std::string_view raw) {
  const OptionSpec* spec = TRY(options::spec_of(rule, option));
  // A refusal of the option itself names the rule already; a refused value names only its option.
  base::Result<OptionValue> value = options::parse_raw(*spec, raw);
  if (value) value = options::check(*spec, *std::move(value));
  if (!value) return base::fail(fmt::format("rule `{}` {}", rule, value.error()));
  insert(rule, option, *std::move(value));
  return {};
}

const OptionValue* RuleOptions::find(std::string_view rule, std::string_view option) const {
  return find_in(values_, rule, option);
}

const CompiledPatterns* RuleOptions::patterns(std::string_view rule, std::string_view option) const {
  return find_in(patterns_, rule, option);
}

base::Result<RuleOptions> rule_options(const tarvex_core::FileConfig& config) {
  ReadOptions read = read_rule_options(config);
  if (!read.problems.empty()) return base::fail(std::move(read.problems.front()));
  return std::move(read.options);
}

ReadOptions read_rule_options(const tarvex_core::FileConfig& config) {
  ReadOptions read;
  for (const tarvex_core::LintOption& entry : config.lint_options) {
    if (const auto stored = read.options.insert_raw(entry.rule, entry.key, entry.raw); !stored) {
      read.problems.push_back(fmt::format("{}: {}", config.place_of(entry.line), stored.error()));
    }
  }
  return read;
}

namespace options {

base::Result<const OptionSpec*> spec_of(std::string_view rule, std::string_view option) {
  const Rule* owner = rule_by_name(rule);
  if (!owner) return base::fail(fmt::format("unknown rule `{}`", base::echoed(rule)));
  if (owner->options.empty()) return base::fail(fmt::format("rule `{}` takes no options", rule));
  if (const OptionSpec* spec = owner->option(option)) return spec;

  std::vector<std::string_view> names;
  for (const OptionSpec& spec : owner->options) names.push_back(spec.name);
  return base::fail(
      fmt::format("rule `{}` has no option `{}`; it has: {}", rule, base::echoed(option), base::join(names, ", ")));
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

const CompiledPatterns& default_patterns(const OptionSpec& spec) {
  // Built on first use and never changed, like the registry it is read from.
  static const std::map<const OptionSpec*, CompiledPatterns> table = compiled_defaults();
  const auto found = table.find(&spec);
  base::ensure(found != table.end(), "a rule asked for the patterns of an option that takes none");
  return found->second;
}

}  // namespace options
}  // namespace vlog_linter
