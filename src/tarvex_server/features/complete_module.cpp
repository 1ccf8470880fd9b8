#include "tarvex_server/features/complete_module.hpp"

#include <array>
#include <tuple>

#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"

namespace tarvex_server::features::completion::module {
namespace {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::workspace::Def;

constexpr std::array<std::size_t, 3> Windows{256, 2048, 16384};

bool is_instantiable(const Def& def) { return def.is_instantiable(); }

// Where the balanced group that opens at `at` ends, one past its `)`; none when it does not close.
std::optional<std::size_t> past_group(std::span<const Token> tokens, std::size_t at) {
  std::size_t depth = 0;
  for (; at < tokens.size(); ++at) {
    if (tokens[at].is(Sym::LParen)) ++depth;
    if (tokens[at].is(Sym::RParen) && --depth == 0) return at + 1;
  }
  return std::nullopt;
}

// The offset one past the `;` that ends the header, when the window holds the whole header.
std::optional<std::uint32_t> header_end(const vlog_parser::TokenList& tokens) {
  std::size_t at = 0;
  bool params = false, ports = false;
  while (at < tokens.size()) {
    const Token& token = tokens[at];
    if (token.is(Sym::Semi)) return tokens.end_of(token);
    if (!params && !ports && token.is(Sym::Hash) && at + 1 < tokens.size() && tokens[at + 1].is(Sym::LParen)) {
      const std::optional<std::size_t> past = past_group(tokens.tokens, at + 1);
      if (!past) return std::nullopt;
      at = *past;
      params = true;
    } else if (!ports && token.is(Sym::LParen)) {
      const std::optional<std::size_t> past = past_group(tokens.tokens, at);
      if (!past) return std::nullopt;
      at = *past;
      ports = true;
    } else if (token.is(vlog_parser::Kw::Static) || token.is(vlog_parser::Kw::Automatic)) {
      ++at;
    } else if (token.is(vlog_parser::Kw::Import)) {
      while (at < tokens.size() && !tokens[at].is(Sym::Semi)) ++at;
      ++at;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool every_port_typed(const vlog_refactor::instantiate::InstantiationPlan& plan) {
  return std::ranges::all_of(plan.ports,
                             [](const auto& port) { return !port.direction.empty() || !port.port_type.empty(); });
}

}  // namespace

std::optional<base::Path> nearest_definition(const vlog_semantic::workspace::WorkspaceIndex& index,
                                             std::string_view name, const std::optional<base::Path>& current) {
  std::vector<base::PathComponent> here;
  if (current) here = current->components();
  std::optional<base::Path> best;
  std::tuple<std::size_t, std::size_t> best_key{};
  for (const Def& def : index.units(name)) {
    if (!is_instantiable(def)) continue;
    const base::Path* path = index.path_of(def.file);
    if (!path) continue;
    const std::vector<base::PathComponent> components = path->components();
    std::size_t shared = 0;
    while (shared < components.size() && shared < here.size() && components[shared].kind == here[shared].kind &&
           components[shared].text == here[shared].text)
      ++shared;
    // More shared is better, then fewer remaining; both as "smaller is better" keys.
    const std::tuple<std::size_t, std::size_t> key{~shared, components.size() - shared};
    if (!best || key < best_key || (key == best_key && *path < *best)) {
      best = *path;
      best_key = key;
    }
  }
  return best;
}

base::Result<vlog_refactor::instantiate::InstantiationPlan> plan_for(
    const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name, std::string_view text,
    std::optional<vlog_refactor::instantiate::Site> site) {
  for (const Def& def : index.units(name)) {
    if (!is_instantiable(def)) continue;
    const vlog_parser::TextRange range = def.name_range;
    if (range.end > text.size() || range.start > range.end || !base::is_char_boundary(text, range.start) ||
        !base::is_char_boundary(text, range.end) || range.slice(text) != name)
      continue;
    for (const std::size_t window : Windows) {
      const std::size_t end = std::min<std::size_t>(text.size(), range.end + window);
      if (!base::is_char_boundary(text, end)) break;
      const auto lexed = vlog_parser::tokenize(text.substr(range.end, end - range.end));
      if (lexed) {
        if (const std::optional<std::uint32_t> past = header_end(*lexed)) {
          const std::string probe = std::string(text.substr(0, range.end + *past)) + "\nendmodule\n";
          auto plan = vlog_refactor::instantiate::instantiation_plan(name, probe, site);
          if (plan && every_port_typed(*plan)) return plan;
          return vlog_refactor::instantiate::instantiation_plan(name, text, site);
        }
      }
      if (end == text.size()) break;
    }
  }
  return vlog_refactor::instantiate::instantiation_plan(name, text, site);
}

}  // namespace tarvex_server::features::completion::module
