#include "vlog_refactor/check/implicit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_semantic/workspace/dependents.hpp"

namespace vlog_refactor::check::implicit {

namespace ast = vlog_parser::ast;
using vlog_semantic::SymbolKind;

namespace {

std::weak_ordering compare_locations(const Location& a, const Location& b) {
  if (a.path != b.path) {
    if (const auto order = base::Path(a.path) <=> base::Path(b.path); order != 0) return order;
  }
  if (a.start != b.start) return a.start <=> b.start;
  return a.end <=> b.end;
}

bool is_bindable(SymbolKind kind) {
  return vlog_semantic::is_any_of(kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var, SymbolKind::Instance);
}

Bound at_all(std::vector<Location> locations) {
  if (locations.empty()) return Bound::unbound();
  std::ranges::stable_sort(locations, [](const Location& a, const Location& b) { return compare_locations(a, b) < 0; });
  return {.kind = Bound::Kind::At, .at = std::move(locations)};
}

Bound name_bound(std::string name) { return {.kind = Bound::Kind::Name, .name = std::move(name)}; }

Location located(const BindingView& view, vlog_semantic::workspace::FileId file, TextRange range) {
  const std::string_view path = indexed_path(*view.index, file);
  const TextRange moved = path == "?" ? range : view.shifts->map(base::Path(path), range);
  return {path, moved.start, moved.end};
}

std::size_t instantiable_count(const BindingView& view, std::string_view name) {
  std::size_t count = 0;
  for (const auto& def : view.index->units(name)) count += def.is_instantiable();
  return count;
}

Bound implicit(const BindingView& view, const rename::sites::Site& site, std::string_view name) {
  if (!site.bind) {
    const auto symbol = rename::sites::nearest(*view.semantics, site.instance->name.range.start, name);
    if (!symbol || !is_bindable(view.semantics->symbols[*symbol].kind)) return Bound::unbound();
    const TextRange moved = view.shifts->map(*view.path, view.semantics->symbols[*symbol].name_range);
    return {.kind = Bound::Kind::At, .at = {{view.path->bytes(), moved.start, moved.end}}};
  }
  if (!site.bind_is_plain()) return name_bound(std::string(name));
  const std::string_view target = (*site.bind)[0].name.text;
  if (instantiable_count(view, target) != 1) return name_bound(std::string(name));
  using vlog_semantic::workspace::Reach;
  auto defs = view.index->member(target, name, Reach::Ordinary);
  if (defs.empty()) defs = view.index->member(target, name, Reach::Hierarchical);
  std::vector<Location> locations;
  for (const auto& def : defs) {
    if (is_bindable(def.kind)) locations.push_back(located(view, def.file, def.name_range));
  }
  return at_all(std::move(locations));
}

Bound reference_at(const BindingView& view, TextRange range) {
  const auto id = view.semantics->reference_id_at(range.start);
  if (!id) return Bound::unbound();
  const auto& reference = view.semantics->references[*id];
  if (reference.range.start != range.start || reference.range.end != range.end) return Bound::unbound();
  const Anchor anchor = anchor_of(*view.semantics, *view.external, *view.index, *view.path, *view.shifts, *id);
  if (const auto* local = std::get_if<Anchor::Local>(&anchor.value)) {
    return {.kind = Bound::Kind::At, .at = {{view.path->bytes(), local->start, local->end}}};
  }
  if (const auto* targets = std::get_if<Anchor::Targets>(&anchor.value)) return at_all(targets->targets);
  return Bound::unbound();
}

std::optional<ast::Ident> plain_identifier(const ast::Expr* value) {
  return value ? value->get_if<ast::Ident>() : std::nullopt;
}

}  // namespace

bool operator==(const Bound& a, const Bound& b) { return (a <=> b) == 0; }

std::weak_ordering operator<=>(const Bound& a, const Bound& b) {
  if (a.kind != b.kind) return a.kind <=> b.kind;
  if (a.kind == Bound::Kind::Name) return a.name <=> b.name;
  if (a.kind != Bound::Kind::At) return std::weak_ordering::equivalent;
  const std::size_t common = std::min(a.at.size(), b.at.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_locations(a.at[i], b.at[i]); order != 0) return order;
  }
  return a.at.size() <=> b.at.size();
}

std::vector<Binding> bindings(const BindingView& view, std::string_view old_name, std::string_view new_name) {
  std::vector<Binding> list;
  const auto involved = [&](std::string_view name) { return name == old_name || name == new_name; };
  std::vector<rename::sites::Site> sites;
  rename::sites::walk(view.tree->items, sites);
  for (const auto& site : sites) {
    const TextRange at = view.shifts->map(*view.path, site.instance->name.range);
    const std::string instance(site.instance->name.text);
    const auto add = [&](Bound formal, Bound actual) {
      list.push_back({at.start, at.end, std::move(formal), std::move(actual), instance});
    };
    for (const ast::Connection& connection : ast::parsed(site.connections)) {
      if (connection.is_wildcard()) continue;
      const auto value = plain_identifier(connection.value());
      Bound actual;
      if (involved(connection.name.text)) {
        if (!connection.value()) {
          actual = implicit(view, site, connection.name.text);
        } else if (value) {
          actual = reference_at(view, connection.value()->range);
        } else {
          actual = {.kind = Bound::Kind::Expression};
        }
      } else if (value && involved(value->name)) {
        actual = reference_at(view, connection.value()->range);
      } else {
        continue;
      }
      add(reference_at(view, connection.name.range), std::move(actual));
    }
    if (!rename::sites::has_wildcard(site.connections)) continue;
    if (instantiable_count(view, site.module) == 1) {
      for (const auto& [member, defs] : view.index->members_of(site.module)) {
        if (!involved(member) || rename::sites::named(site.connections, member)) continue;
        std::vector<Location> ports;
        for (const auto& def : defs) {
          if (def.kind == SymbolKind::Port) ports.push_back(located(view, def.file, def.name_range));
        }
        if (ports.empty()) continue;
        add(at_all(std::move(ports)), implicit(view, site, member));
      }
    } else {
      add(name_bound(fmt::format("probe {}", 0)), implicit(view, site, old_name));
      add(name_bound(fmt::format("probe {}", 1)), implicit(view, site, new_name));
    }
  }
  std::ranges::stable_sort(list, [](const Binding& a, const Binding& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    if (const auto order = a.formal <=> b.formal; order != 0) return order < 0;
    if (const auto order = a.actual <=> b.actual; order != 0) return order < 0;
    return a.instance < b.instance;
  });
  return list;
}

std::optional<Form> template_of(std::string_view text, std::string_view old_name, std::string_view new_name) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return std::nullopt;
  std::vector<std::string_view> pieces;
  for (const vlog_parser::Token& token : tokens->tokens) {
    if (token.has_comments()) return std::nullopt;
    if (token.kind() == vlog_parser::TokenKind::Eof) continue;
    if (token.kind() == vlog_parser::TokenKind::Symbol) {
      pieces.push_back(tokens->text(token));
    } else if (token.kind() == vlog_parser::TokenKind::Ident &&
               (tokens->text(token) == old_name || tokens->text(token) == new_name)) {
      pieces.push_back("name");
    } else {
      return std::nullopt;
    }
  }
  using Pieces = std::vector<std::string_view>;
  if (pieces == Pieces{","}) return Form::Comma;
  if (pieces == Pieces{"(", "name", ")"}) return Form::ParenthesisedName;
  if (pieces == Pieces{".", "name", "(", "name", ")"}) return Form::FullConnection;
  if (pieces == Pieces{",", ".", "name", "(", "name", ")"}) return Form::CommaAndFullConnection;
  return std::nullopt;
}

bool Slot::takes(std::string_view text, std::uint32_t position) const {
  if (!(start <= position && position <= end) || position > text.size() || !base::is_char_boundary(text, start) ||
      !base::is_char_boundary(text, position)) {
    return false;
  }
  const auto tokens = vlog_parser::tokenize(text.substr(start, position - start));
  return tokens && tokens->size() == 1;
}

}  // namespace vlog_refactor::check::implicit
