#include "vlog_refactor/rename/sites.hpp"

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_refactor::rename::sites {

namespace ast = vlog_parser::ast;

namespace {

void add_instances(const ast::Instantiation& instantiation, std::optional<ast::List<ast::PathSegment>> bind,
                   std::vector<Site>& out) {
  for (const ast::Instance& instance : instantiation.instances) {
    if (instance.ordered) continue;
    out.push_back({.module = instantiation.module_name.text,
                   .instance = &instance,
                   .connections = instance.connections,
                   .bind = bind});
  }
}

void walk_item(const ast::Item& item, std::vector<Site>& out, int depth);

void walk_items(ast::List<ast::Item> items, std::vector<Site>& out, int depth) {
  for (const ast::Item& item : items) walk_item(item, out, depth);
}

// Nesting is bounded by the parser already; the bound here only keeps a broken tree from running away.
constexpr int MaxDepth = 512;

void walk_item(const ast::Item& item, std::vector<Site>& out, int depth) {
  if (depth > MaxDepth) return;
  if (const auto* instantiation = item.get_if<ast::Instantiation>()) return add_instances(*instantiation, {}, out);
  if (const auto* bind = item.get_if<ast::BindDirective>()) return add_instances(bind->inst, bind->target, out);
  if (item.is<ast::ModuleDecl, ast::GenerateRegion, ast::GenBlock>()) {
    ast::for_each_child_item(item, [&](const ast::Item& child) { walk_item(child, out, depth + 1); });
    return;
  }
  if (item.is<ast::GenIf, ast::GenFor, ast::GenCase>()) {
    ast::for_each_gen_block(item, [&](const ast::GenBlock& block) { walk_items(block.items, out, depth + 1); });
  }
}

}  // namespace

void walk(ast::List<ast::Item> items, std::vector<Site>& out) { walk_items(items, out, 0); }

std::vector<Site> sites(ast::List<ast::Item> items) {
  std::vector<Site> out;
  walk(items, out);
  return out;
}

const ast::Connection* named(Connections connections, std::string_view name) {
  for (const ast::Connection& connection : ast::parsed(connections)) {
    if (connection.name.text == name) return &connection;
  }
  return nullptr;
}

bool has_wildcard(Connections connections) { return named(connections, "*") != nullptr; }

TextRange element_range(const ast::ListElem<ast::Connection>& element) {
  return element.raw() ? element.raw()->range : element.value.range;
}

std::optional<vlog_semantic::SymbolId> nearest(const vlog_semantic::Semantics& semantics, std::uint32_t offset,
                                               std::string_view name) {
  auto scope = semantics.scope_at(offset);
  for (std::size_t steps = 0; scope && steps <= semantics.scopes.size(); ++steps) {
    if (const auto symbol = semantics.declared_in(*scope, name)) return symbol;
    scope = semantics.scopes[*scope].parent;
  }
  return std::nullopt;
}

namespace {

// Whether a `.` after `before` may begin a named connection, looking back over white space and block comments: it
// follows `(`, `,` or an attribute's `*)`, or starts a line after one that may hide such a token, a line with a `//`
// comment or a directive.
bool may_start_connection(std::string_view before) {
  bool line_break = false;
  const auto trim = [&] {
    while (!before.empty() && base::is_space(before.back())) {
      line_break |= before.back() == '\n';
      before.remove_suffix(1);
    }
  };
  trim();
  while (before.ends_with("*/")) {
    const std::size_t open = before.substr(0, before.size() - 2).rfind("/*");
    if (open == std::string_view::npos) break;
    before = before.substr(0, open);
    trim();
  }
  if (before.empty()) return false;
  if (before.ends_with('(') || before.ends_with(',') || before.ends_with("*)")) return true;
  if (!line_break) return false;
  const std::size_t line_start = before.rfind('\n') + 1;
  const std::string_view last_line = before.substr(line_start);
  std::size_t first = 0;
  while (first < last_line.size() && base::is_blank(last_line[first])) ++first;
  return last_line.contains("//") || (first < last_line.size() && last_line[first] == '`');
}

// The first position from `at` on that is neither white space nor in a comment.
std::size_t skip_blanks_and_comments(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    if (base::is_space(text[at])) {
      ++at;
    } else if (text.substr(at).starts_with("//")) {
      const std::size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end;
    } else if (text.substr(at).starts_with("/*")) {
      const std::size_t end = text.find("*/", at + 2);
      at = end == std::string_view::npos ? text.size() : end + 2;
    } else {
      break;
    }
  }
  return at;
}

}  // namespace

bool may_connect_implicitly(std::string_view text, std::span<const std::string_view> names) {
  for (std::size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
    if (!may_start_connection(text.substr(0, dot))) continue;
    const std::size_t at = skip_blanks_and_comments(text, dot + 1);
    if (at < text.size() && text[at] == '*') return true;
    for (const std::string_view name : names) {
      if (name.empty() || !text.substr(at).starts_with(name)) continue;
      const std::size_t after = at + name.size();
      const bool continues =
          after < text.size() && (std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_');
      if (!continues) return true;
    }
  }
  return false;
}

}  // namespace vlog_refactor::rename::sites

namespace vlog_refactor::rename::layout {

std::string spelled(std::string_view name) {
  std::string text(name);
  if (name.starts_with('\\')) text += ' ';
  return text;
}

std::string connection(std::string_view port, std::string_view signal) {
  return fmt::format(".{}({})", spelled(port), spelled(signal));
}

TextEdit shorthand_tail(std::uint32_t offset, std::string_view port, std::string_view signal) {
  std::string text = port.starts_with('\\') ? " (" : "(";
  text += spelled(signal);
  text += ')';
  return {.range = TextRange::empty_at(offset), .new_text = std::move(text)};
}

}  // namespace vlog_refactor::rename::layout

namespace vlog_refactor::rename::paths {

using vlog_parser::Sym;
using vlog_parser::Token;

namespace {

bool is_symbol(std::span<const Token> tokens, std::size_t index, Sym sym) {
  return index < tokens.size() && tokens[index].is(sym);
}

}  // namespace

bool is_segment(std::span<const Token> tokens, std::size_t index) {
  if (index >= tokens.size()) return false;
  if (index > 0 && tokens[index - 1].is(Sym::Dot)) return true;
  std::size_t at = index + 1;
  while (is_symbol(tokens, at, Sym::LBracket)) {
    std::size_t depth = 0;
    for (; at < tokens.size(); ++at) {
      if (tokens[at].is(Sym::LBracket)) ++depth;
      if (tokens[at].is(Sym::RBracket) && --depth == 0) break;
    }
    if (at >= tokens.size()) return false;
    ++at;
  }
  return is_symbol(tokens, at, Sym::Dot);
}

bool top_rooted_miss(const vlog_semantic::Semantics& semantics,
                     const vlog_semantic::workspace::ExternalResolutions& external,
                     const vlog_parser::TokenList& tokens, std::size_t index) {
  if (index >= tokens.size()) return false;
  const auto id = semantics.reference_id_at(tokens[index].start());
  if (!id) return false;
  const auto* target = external.get(*id);
  if (!target || !target->is_unresolved()) return false;
  // Walk back to the path's first segment.
  std::size_t first = index;
  while (first >= 2 && tokens[first - 1].is(Sym::Dot)) {
    std::size_t at = first - 2;
    while (tokens[at].is(Sym::RBracket)) {
      std::size_t depth = 0;
      while (true) {
        if (tokens[at].is(Sym::RBracket)) ++depth;
        if (tokens[at].is(Sym::LBracket) && --depth == 0) break;
        if (at == 0) return false;
        --at;
      }
      if (at == 0) return false;
      --at;
    }
    first = at;
  }
  if (tokens.text(tokens[first]) == "$root") return true;
  const auto head = semantics.reference_id_at(tokens[first].start());
  if (!head) return false;
  const auto& reference = semantics.references[*head];
  if (reference.range.start != tokens[first].start() || reference.range.end != tokens.end_of(tokens[first])) {
    return false;
  }
  const auto& resolution = reference.resolution;
  if (resolution.kind != vlog_semantic::ResolutionKind::External || !resolution.hierarchical ||
      resolution.candidates.empty()) {
    return false;
  }
  return resolution.candidates.back() == tokens.text(tokens[first]);
}

}  // namespace vlog_refactor::rename::paths
