#include "tarvex_server/features/signature.hpp"

#include "vlog_refactor/instantiate.hpp"

namespace tarvex_server::features::signature {
namespace {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;

bool is_name(const Token& token) { return token.is(TokenKind::Ident) && !token.is_macro(); }

std::uint32_t utf16_size(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The `(` that opens the group closed at `close`, walking back over nested groups.
std::optional<std::size_t> group_open(std::span<const Token> tokens, std::size_t close) {
  std::size_t depth = 0;
  for (std::size_t at = close + 1; at-- > 0;) {
    if (tokens[at].is(Sym::RParen)) ++depth;
    if (tokens[at].is(Sym::LParen) && --depth == 0) return at;
  }
  return std::nullopt;
}

// The entry the caret is in: by its `.name` in a named list, else by the commas before it.
std::optional<std::uint32_t> active_entry(const vlog_parser::TokenList& tokens, std::size_t open, std::uint32_t offset,
                                          const std::vector<std::string>& names) {
  std::uint32_t commas = 0;
  std::int64_t depth = 0;
  bool named = false;
  std::optional<std::string_view> last;
  for (std::size_t at = open + 1; at < tokens.size() && tokens[at].start() < offset; ++at) {
    const Token& token = tokens[at];
    if (token.is(Sym::LParen) || token.is(Sym::LBracket) || token.is(Sym::LBrace)) {
      ++depth;
    } else if (token.is(Sym::RParen) || token.is(Sym::RBracket) || token.is(Sym::RBrace)) {
      if (--depth < 0) break;
    } else if (depth == 0 && token.is(Sym::Comma)) {
      ++commas;
    } else if (depth == 0 && token.is(Sym::Dot) && at + 1 < tokens.size() && tokens[at + 1].start() < offset) {
      const Token& next = tokens[at + 1];
      if (is_name(next)) {
        named = true;
        last = tokens.text(next);
        ++at;
      } else if (next.is(Sym::Star)) {
        named = true;
        last.reset();
        ++at;
      }
    }
  }
  if (named) {
    if (!last) return std::nullopt;
    for (std::size_t at = 0; at < names.size(); ++at) {
      if (names[at] == *last) return static_cast<std::uint32_t>(at);
    }
    return std::nullopt;
  }
  if (commas < names.size()) return commas;
  return std::nullopt;
}

}  // namespace

std::optional<EnclosingList> enclosing_list(const vlog_parser::TokenList& tokens, std::uint32_t offset) {
  std::vector<std::size_t> open;
  for (std::size_t at = 0; at < tokens.size() && tokens[at].start() < offset; ++at) {
    if (tokens[at].is(Sym::LParen)) open.push_back(at);
    if (tokens[at].is(Sym::RParen) && !open.empty()) open.pop_back();
  }
  for (auto paren = open.rbegin(); paren != open.rend(); ++paren) {
    const std::size_t at = *paren;
    if (at < 2) continue;
    const Token& p = tokens[at - 1];
    const Token& q = tokens[at - 2];
    if (is_name(p)) {
      const Token* module = &q;
      if (q.is(Sym::RParen)) {
        const std::optional<std::size_t> group = group_open(tokens, at - 2);
        if (!group || *group < 2 || !tokens[*group - 1].is(Sym::Hash)) continue;
        module = &tokens[*group - 2];
      }
      if (is_name(*module)) return EnclosingList{.module = tokens.text(*module), .open = at, .port_list = true};
    } else if (p.is(Sym::Hash) && is_name(q)) {
      return EnclosingList{.module = tokens.text(q), .open = at, .port_list = false};
    }
  }
  return std::nullopt;
}

std::optional<Signature> help(const state::Workspace& workspace, const state::Document& document,
                              std::uint32_t offset) {
  const vlog_parser::TokenList& tokens = document.tokens;
  const std::optional<EnclosingList> list = enclosing_list(tokens, offset);
  if (!list) return std::nullopt;
  const base::Result<base::Path> file = vlog_refactor::instantiate::module_definition(workspace.index(), list->module);
  if (!file) return std::nullopt;
  const base::Result<std::string> text = workspace.text_of(*file);
  if (!text) return std::nullopt;
  const auto plan = vlog_refactor::instantiate::instantiation_plan(list->module, *text);
  if (!plan) return std::nullopt;

  Signature signature{.label = std::string(list->module) + (list->port_list ? " (" : " #(")};
  std::vector<std::string> names;
  const auto add = [&](std::string entry) {
    if (!signature.parameters.empty()) signature.label += ", ";
    const std::uint32_t start = utf16_size(signature.label);
    signature.label += entry;
    signature.parameters.emplace_back(start, utf16_size(signature.label));
  };
  if (list->port_list) {
    for (const vlog_refactor::instantiate::PlanPort& port : plan->ports) {
      std::string entry;
      for (const std::string* piece : {&port.direction, &port.port_type, &port.name}) {
        if (piece->empty()) continue;
        if (!entry.empty()) entry += ' ';
        entry += *piece;
      }
      add(std::move(entry));
      names.push_back(port.name);
    }
  } else {
    for (const vlog_refactor::instantiate::PlanParam& param : plan->params) {
      add(param.default_value.empty() ? param.name : param.name + " = " + param.default_value);
      names.push_back(param.name);
    }
  }
  signature.label += ')';
  if (!plan->warnings.empty()) {
    std::string joined;
    for (const std::string& warning : plan->warnings) joined += (joined.empty() ? "" : " ") + warning;
    signature.documentation = std::move(joined);
  }
  signature.active = active_entry(tokens, list->open, offset, names);
  return signature;
}

}  // namespace tarvex_server::features::signature
