#include "tarvex_core/toml.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"

namespace tarvex_core::toml {
namespace {

using base::fail;
using base::Result;

constexpr std::size_t Nowhere = std::string_view::npos;

std::size_t find_outside_strings(std::string_view text, char wanted) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') in_string = !in_string;
    if (text[i] == wanted && !in_string) return i;
  }
  return Nowhere;
}

bool ends_in_string(std::string_view text) { return std::ranges::count(text, '"') % 2 != 0; }

// An open string ends the list too, so that the message is about the string and not about a later line.
bool ends_list(std::string_view line) { return find_outside_strings(line, ']') != Nowhere || ends_in_string(line); }

auto expects(std::string_view key, std::string_view form, std::string_view found) {
  return fail(fmt::format("`{}` expects {}, found `{}`", key, form, trim_blanks(found)));
}

Result<std::string_view> unquoted(std::string_view key, std::string_view value) {
  std::string_view inside = trim_blanks(value);
  if (base::consume_prefix(inside, "\"") && base::consume_suffix(inside, "\"") && !inside.contains('"')) return inside;
  return expects(key, "a quoted string", value);
}

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && base::is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && base::is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view without_comment(std::string_view line) { return line.substr(0, find_outside_strings(line, '#')); }

bool is_bare_name(std::string_view text) {
  const auto is_name_char = [](char c) { return base::is_alphanumeric(c) || c == '-' || c == '_'; };
  return !text.empty() && std::ranges::all_of(text, is_name_char);
}

std::string malformed(std::string_view line) {
  return fmt::format("expected `key = value` or `[table]`, found `{}`", trim_blanks(line));
}

Result<Entry> Entry::take(std::span<const std::string_view>& lines) {
  const auto take_line = [&] { return without_comment(std::exchange(lines, lines.subspan(1)).front()); };

  std::string_view line = take_line();
  const std::size_t equals = line.find('=');
  const std::string_view key = trim_blanks(line.substr(0, equals));
  if (equals == Nowhere || !is_bare_name(key)) return fail(malformed(line));

  Entry entry{.key = key, .raw = std::string(line.substr(equals + 1))};
  if (!trim_blanks(entry.raw).starts_with('[')) return entry;
  const auto unclosed = [&] { return fail(fmt::format("the list of `{}` has no closing `]`", key)); };
  while (!ends_list(line)) {
    if (lines.empty()) return unclosed();
    line = trim_blanks(take_line());
    if (line.starts_with('[') || find_outside_strings(line, '=') != Nowhere) return unclosed();
    entry.raw.append(" ").append(line);
  }
  return entry;
}

Result<std::int64_t> Entry::integer() const {
  const std::optional<std::int64_t> number = base::parse_signed(trim_blanks(raw));
  if (!number) return expects(key, "an integer", raw);
  return *number;
}

Result<bool> Entry::boolean() const {
  const std::string_view value = trim_blanks(raw);
  if (value != "true" && value != "false") return expects(key, "`true` or `false`", value);
  return value == "true";
}

Result<std::string_view> Entry::string() const { return unquoted(key, raw); }

Result<std::vector<std::string>> Entry::list() const {
  std::string_view inside = trim_blanks(raw);
  if (!base::consume_prefix(inside, "[") || !base::consume_suffix(inside, "]")) {
    return expects(key, R"(a list like `["a", "b"]`)", raw);
  }
  if (ends_in_string(inside)) return expects(key, "a list whose every string is closed", raw);

  std::vector<std::string> strings;
  while (!trim_blanks(inside).empty()) {
    const std::size_t comma = find_outside_strings(inside, ',');
    strings.emplace_back(TRY(unquoted(key, inside.substr(0, comma))));
    inside.remove_prefix(comma == Nowhere ? inside.size() : comma + 1);
  }
  return strings;
}

}  // namespace tarvex_core::toml
