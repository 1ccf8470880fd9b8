#include "vlog_parser/defines.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/lexer/scan.hpp"

namespace vlog_parser {
namespace {

// The size of the backslash and line break at the start of `text`, or 0.
std::size_t continuation_size(std::string_view text) {
  if (!text.starts_with('\\')) return 0;
  const std::size_t feed = text.find_first_not_of(" \t\r", 1);
  return scan::byte_at(text, feed) == '\n' ? feed + 1 : 0;
}

std::size_t skip_space_and_continuations(std::string_view text, std::size_t offset) {
  while (true) {
    offset = scan::skip_while(text, offset, base::is_space);
    const std::size_t continuation = continuation_size(text.substr(offset));
    if (continuation == 0) return offset;
    offset += continuation;
  }
}

std::string normalized(std::string_view text) { return std::string(base::trim(join_continuations(text))); }

// Reads the list that `rest` starts with and moves `rest` past it, provided that the list is closed.
std::optional<std::vector<std::string>> read_formals(std::string_view& rest) {
  std::vector<std::string> params;
  std::size_t param_start = 1;
  int depth = 0;
  for (std::size_t offset = 0; offset < rest.size(); offset = scan::step(rest, offset).value_or(rest.size())) {
    const char c = rest[offset];
    depth += scan::opens_bracket(c) - scan::closes_bracket(c);
    if (depth == 0 || (depth == 1 && c == ',')) {
      params.push_back(normalized(rest.substr(param_start, offset - param_start)));
      param_start = offset + 1;
    }
    if (depth == 0) {
      if (params.size() == 1 && params.front().empty()) params.clear();
      rest.remove_prefix(offset + 1);
      return params;
    }
  }
  return std::nullopt;
}

std::optional<Define> read_define(const TokenList& tokens, const Token& directive) {
  const std::string_view text = tokens.text(directive);
  const std::string_view word = directive_word(text);
  if (word != "define" && word != "undef") return std::nullopt;

  const std::uint32_t name_start = skip_space_and_continuations(text, 1 + word.size());
  const std::uint32_t name_end = scan::skip_while(text, name_start, base::is_word_char);
  if (name_start == name_end) return std::nullopt;

  Define define{.name = std::string(text.substr(name_start, name_end - name_start)),
                .range = tokens.range_of(directive),
                .name_range = {directive.start() + name_start, directive.start() + name_end},
                .kind = word == "define" ? DefineKind::Define : DefineKind::Undef};
  if (define.kind == DefineKind::Define) {
    std::string_view rest = text.substr(name_end);
    if (rest.starts_with('(')) define.params = read_formals(rest);
    define.body = normalized(rest);
  }
  return define;
}

}  // namespace

const Define* DefineTable::latest(std::string_view name) const {
  const auto found = std::find_if(entries.rbegin(), entries.rend(), [name](const Define& entry) {
    return entry.kind == DefineKind::Define && entry.name == name;
  });
  return found == entries.rend() ? nullptr : &*found;
}

DefineTable collect_defines(const TokenList& tokens) {
  DefineTable table;
  for (const Token& token : tokens) {
    if (!token.is(TokenKind::Directive)) continue;
    if (std::optional<Define> define = read_define(tokens, token)) table.entries.push_back(std::move(*define));
  }
  return table;
}

bool is_directive(std::string_view text) { return scan::starts_directive(text, 0); }

std::string_view directive_word(std::string_view directive) {
  if (directive.starts_with('`')) directive.remove_prefix(1);
  return directive.substr(0, scan::skip_while(directive, 0, base::is_word_char));
}

bool is_conditional_word(std::string_view word) {
  return word == "ifdef" || word == "ifndef" || word == "elsif" || word == "else" || word == "endif";
}

std::string join_continuations(std::string_view text) {
  std::string joined;
  while (!text.empty()) {
    const std::size_t continuation = continuation_size(text);
    if (continuation == 0) joined += text.front();
    text.remove_prefix(std::max<std::size_t>(continuation, 1));
  }
  return joined;
}

}  // namespace vlog_parser
