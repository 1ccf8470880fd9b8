#include "tarvex_server/state/port_grace.hpp"

#include <algorithm>
#include <array>

namespace tarvex_server::state::port_grace {
namespace {

using vlog_parser::Token;
using vlog_parser::TokenKind;

// The one-character symbol a token is, or 0.
char symbol_of(const Token& token) {
  const std::string_view text = vlog_parser::spelling(token.sym());
  return token.is(TokenKind::Symbol) && text.size() == 1 ? text[0] : '\0';
}

bool opens(char c) { return c == '(' || c == '[' || c == '{'; }
bool closes(char c) { return c == ')' || c == ']' || c == '}'; }

}  // namespace

void PortGrace::edited(std::string_view uri, std::optional<std::uint32_t> at, Clock::time_point now) {
  for (auto& [other, edit] : edits_) {
    if (other != uri) edit.stale = true;
  }
  if (!at) {
    forget(uri);
    return;
  }
  const LastEdit fresh{.when = now, .at = *at};
  if (LastEdit* held = find(uri)) {
    *held = fresh;
  } else {
    edits_.emplace(std::string(uri), fresh);
  }
}

void PortGrace::forget(std::string_view uri) {
  if (const auto found = edits_.find(uri); found != edits_.end()) edits_.erase(found);
}

LastEdit* PortGrace::find(std::string_view uri) {
  const auto found = edits_.find(uri);
  return found == edits_.end() ? nullptr : &found->second;
}

const LastEdit* PortGrace::find(std::string_view uri) const {
  const auto found = edits_.find(uri);
  return found == edits_.end() ? nullptr : &found->second;
}

std::optional<Clock::time_point> PortGrace::next_due() const {
  std::optional<Clock::time_point> earliest;
  for (const auto& [uri, edit] : edits_) {
    if (edit.entry && (!earliest || edit.due() < *earliest)) earliest = edit.due();
  }
  return earliest;
}

std::vector<std::string> PortGrace::take_due(Clock::time_point now) {
  std::vector<std::string> due;
  for (auto at = edits_.begin(); at != edits_.end();) {
    if (at->second.entry && now >= at->second.due()) {
      due.push_back(at->first);
      at = edits_.erase(at);
    } else {
      ++at;
    }
  }
  return due;
}

EntryStart entry_start(const vlog_parser::TokenList& tokens, std::size_t open, std::size_t caret) {
  EntryStart result{.start = tokens.end_of(tokens[open])};
  for (std::size_t at = open + 1; at < caret && at < tokens.size(); ++at) {
    const char c = symbol_of(tokens[at]);
    if (opens(c)) {
      ++result.depth;
    } else if (closes(c)) {
      if (result.depth > 0) --result.depth;
    } else if (c == '.') {
      // A named connection that begins a line begins an entry, at any depth.
      if (tokens.breaks_line(tokens[at - 1], tokens[at])) {
        result.start = tokens[at].start();
        result.depth = 0;
      }
    } else if (c == ',' && result.depth == 0) {
      result.start = tokens[at].start();
    }
  }
  return result;
}

std::uint32_t entry_end(const vlog_parser::TokenList& tokens, std::size_t caret, std::uint32_t depth,
                        std::uint32_t at) {
  std::uint32_t end = at;
  for (const Token& token : std::span(tokens.tokens).subspan(caret)) {
    if (token.is(TokenKind::Eof)) return end;
    const char c = symbol_of(token);
    if (tokens.breaks_line(at, token.start())) return c == '.' ? token.start() : end;
    if (opens(c)) {
      ++depth;
      continue;
    }
    if (closes(c)) {
      if (depth == 0) return token.start();
      --depth;
      continue;
    }
    if (c == ';' || (c == ',' && depth == 0)) return token.start();
    end = tokens.end_of(token);
  }
  return end;
}

bool in_a_declaration_header(std::span<const Token> before_open) {
  static constexpr std::array<std::string_view, 10> Headers = {
      "module", "macromodule", "interface", "program", "package", "checker", "primitive", "class", "function", "task"};
  for (auto at = before_open.rbegin(); at != before_open.rend(); ++at) {
    if (symbol_of(*at) == ';') return false;
    if (at->is(TokenKind::Keyword) && std::ranges::find(Headers, vlog_parser::spelling(at->kw())) != Headers.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace tarvex_server::state::port_grace
