#include "vlog_refactor/check/arms.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "vlog_parser/defines.hpp"

namespace vlog_refactor::check {

namespace {

// "X" for "`ifdef X // why".
std::string_view tested_name(std::string_view directive) {
  const std::string_view word = vlog_parser::directive_word(directive);
  std::size_t start = (directive.starts_with('`') ? 1 : 0) + word.size();
  while (start < directive.size() && base::is_space(directive[start])) ++start;
  std::size_t end = start;
  while (end < directive.size() && (base::is_word_char(directive[end]) || directive[end] == '$')) ++end;
  return directive.substr(start, end - start);
}

bool is_conditional(const vlog_parser::TokenList& tokens, const vlog_parser::Token& token) {
  return token.is(vlog_parser::TokenKind::Directive) &&
         vlog_parser::is_conditional_word(vlog_parser::directive_word(tokens.text(token)));
}

void blank(std::string& text, vlog_parser::TextRange range) {
  for (std::uint32_t at = range.start; at < range.end && at < text.size(); ++at) {
    if (text[at] != '\n' && text[at] != '\r') text[at] = ' ';
  }
}

}  // namespace

std::vector<std::string> conditions(const vlog_parser::TokenList& tokens) {
  std::vector<std::string> names;
  for (const vlog_parser::Token& token : tokens) {
    if (!is_conditional(tokens, token)) continue;
    const std::string_view name = tested_name(tokens.text(token));
    if (!name.empty()) names.emplace_back(name);
  }
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());
  return names;
}

std::string configured(const vlog_parser::TokenList& tokens, const std::set<std::string, std::less<>>& defined) {
  struct Level {
    bool outer_active = true;  // whether the text around the group is read
    bool taken = false;        // an arm of the group has been chosen
    bool active = true;        // the current arm is read
  };
  std::vector<Level> levels;
  const auto active = [&] { return levels.empty() || levels.back().active; };
  std::string text(tokens.text());
  for (const vlog_parser::Token& token : tokens) {
    if (!is_conditional(tokens, token)) {
      if (!active()) blank(text, tokens.range_of(token));
      continue;
    }
    blank(text, tokens.range_of(token));
    const std::string_view word = vlog_parser::directive_word(tokens.text(token));
    const bool is_defined = defined.contains(tested_name(tokens.text(token)));
    if (word == "ifdef" || word == "ifndef") {
      const bool chosen = word == "ifdef" ? is_defined : !is_defined;
      const bool outer = active();
      levels.push_back({.outer_active = outer, .taken = chosen, .active = outer && chosen});
    } else if (levels.empty()) {
      continue;  // an `else` or `endif` the file does not open: read on as the parse does
    } else if (word == "elsif") {
      Level& level = levels.back();
      level.active = level.outer_active && !level.taken && is_defined;
      level.taken = level.taken || is_defined;
    } else if (word == "else") {
      Level& level = levels.back();
      level.active = level.outer_active && !level.taken;
      level.taken = true;
    } else {
      levels.pop_back();
    }
  }
  return text;
}

}  // namespace vlog_refactor::check
