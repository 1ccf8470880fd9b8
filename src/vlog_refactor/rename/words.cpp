#include "vlog_refactor/rename/words.hpp"

#include "base/utf8.hpp"

namespace vlog_refactor::rename {

bool whole_at(std::string_view text, std::size_t at, std::size_t size) {
  const bool before = at > 0 && is_word_char(text[at - 1]);
  const bool after = at + size < text.size() && is_word_char(text[at + size]);
  return !before && !after;
}

bool contains_word(std::string_view text, std::string_view word) {
  if (word.empty()) return false;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (whole_at(text, at, word.size())) return true;
    if (!base::is_char_boundary(text, at + 1)) return false;
  }
  return false;
}

bool after_dot(std::string_view before) {
  while (true) {
    before = base::trim_end(before);
    if (before.ends_with("``")) {
      before.remove_suffix(2);
      continue;
    }
    if (before.ends_with("*/")) {
      const std::size_t open = before.substr(0, before.size() - 2).rfind("/*");
      if (open == std::string_view::npos) break;
      before = before.substr(0, open);
      continue;
    }
    break;
  }
  return !before.empty() && before.back() == '.';
}

Spellings spellings(std::string_view text, std::string_view word) {
  Spellings found;
  if (word.empty()) return found;
  for (std::size_t at = text.find(word); at != std::string_view::npos;) {
    if (whole_at(text, at, word.size())) {
      if (after_dot(text.substr(0, at))) {
        found.dotted = true;
      } else {
        found.offsets.push_back(static_cast<std::uint32_t>(at));
      }
    }
    if (!base::is_char_boundary(text, at + 1)) break;
    at = text.find(word, at + 1);
  }
  return found;
}

std::string_view macro_name_of(std::string_view token) {
  std::string_view name = token;
  if (const std::size_t open = token.find('('); open != std::string_view::npos) {
    name = base::trim_end(token.substr(0, open));
  }
  if (name.starts_with('`')) name.remove_prefix(1);
  return name;
}

std::size_t skip_string(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size()) {
    if (text[at] == '\\') {
      ++at;
      while (at < text.size() && base::is_continuation_byte(text[at])) ++at;
      if (at < text.size()) ++at;
      while (at < text.size() && base::is_continuation_byte(text[at])) ++at;
      continue;
    }
    if (text[at] == '"') return at + 1;
    ++at;
  }
  return text.size();
}

Arguments split_arguments(std::string_view text) {
  Arguments arguments;
  std::size_t depth = 0, start = 0, at = 0;
  arguments.starts.push_back(0);
  const auto close = [&](std::size_t end) { arguments.texts.push_back(text.substr(start, end - start)); };
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') {
      at = skip_string(text, at + 1);
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) {
        close(at);
        return arguments;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      close(at);
      start = at + 1;
      arguments.starts.push_back(static_cast<std::uint32_t>(start));
    }
    ++at;
  }
  close(text.size());
  return arguments;
}

}  // namespace vlog_refactor::rename
