#include "tarvex_server/state/includes.hpp"

#include <cstdint>

#include "base/ascii.hpp"

namespace tarvex_server::state::includes {
namespace {

constexpr std::string_view Directive = "`include";

bool is_word_byte(char c) { return base::is_letter(c) || base::is_digit(c) || c == '_' || c == '$'; }

// Past a comment or string that begins at `at`, or `at` itself when none does.
std::size_t skip_comment_or_string(std::string_view text, std::size_t at) {
  if (text.substr(at, 2) == "//") {
    const std::size_t end = text.find('\n', at);
    return end == std::string_view::npos ? text.size() : end;
  }
  if (text.substr(at, 2) == "/*") {
    const std::size_t end = text.find("*/", at + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  if (text[at] == '"') {
    std::size_t end = at + 1;
    while (end < text.size() && text[end] != '"' && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
    return std::min(end + 1, text.size());
  }
  return at;
}

}  // namespace

std::vector<Include> scan(std::string_view text) {
  std::vector<Include> found;
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t past = skip_comment_or_string(text, at); past != at) {
      at = past;
      continue;
    }
    if (text[at] != '`' || text.substr(at, Directive.size()) != Directive ||
        (at + Directive.size() < text.size() && is_word_byte(text[at + Directive.size()]))) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    std::size_t name_start = at + Directive.size();
    while (name_start < text.size() && (text[name_start] == ' ' || text[name_start] == '\t')) ++name_start;
    at = start + Directive.size();
    if (name_start >= text.size() || (text[name_start] != '"' && text[name_start] != '<')) continue;
    const char close = text[name_start] == '"' ? '"' : '>';
    const std::size_t name_end = text.find_first_of(std::string{close, '\n'}, name_start + 1);
    if (name_end == std::string_view::npos || text[name_end] != close) continue;
    const auto offset = [](std::size_t value) { return static_cast<std::uint32_t>(value); };
    found.push_back({.name = std::string(text.substr(name_start + 1, name_end - name_start - 1)),
                     .angled = close == '>',
                     .name_range = {offset(name_start), offset(name_end + 1)},
                     .range = {offset(start), offset(name_end + 1)}});
    at = name_end + 1;
  }
  return found;
}

}  // namespace tarvex_server::state::includes
