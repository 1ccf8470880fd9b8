#include "tarvex_server/features/tokens_instantiation.hpp"

#include <algorithm>

#include "vlog_parser/walk.hpp"

namespace tarvex_server::features::tokens::instantiation {
namespace {

using vlog_parser::Token;
using vlog_parser::TokenKind;

bool is_plain_identifier(const Token& token) { return token.kind() == TokenKind::Ident && !token.is_macro(); }

bool is_symbol(const Token& token, std::string_view text) {
  return token.kind() == TokenKind::Symbol && vlog_parser::spelling(token.sym()) == text;
}

}  // namespace

std::size_t Ctx::first_from(std::uint32_t offset) const {
  const std::size_t count = tokens_.size();
  const auto before = [&](std::size_t at) { return tokens_[at].start() < offset; };
  const std::size_t hint = std::min(hint_, count);
  std::size_t low = 0;
  std::size_t high = hint;
  if (hint == 0 || before(hint - 1)) {
    // Every token before the hint starts before the offset: gallop forward from it.
    low = hint;
    std::size_t step = 1;
    while (low + step <= count && before(low + step - 1)) {
      low += step;
      step *= 2;
    }
    high = std::min(count, low + step);
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  hint_ = low;
  return low;
}

std::pair<std::size_t, std::size_t> Ctx::inside(std::uint32_t start, std::uint32_t end) const {
  const std::size_t from = first_from(start);
  // Each token takes at least one byte, so no more than `end - start` of them fit.
  const std::size_t limit = std::min(tokens_.size(), from + (end > start ? end - start : 0) + 1);
  const auto last = std::partition_point(tokens_.begin() + static_cast<std::ptrdiff_t>(from),
                                         tokens_.begin() + static_cast<std::ptrdiff_t>(limit),
                                         [&](const Token& token) { return list_.end_of(token) <= end; });
  return {from, static_cast<std::size_t>(last - tokens_.begin())};
}

ColourMap Ctx::take() {
  std::ranges::stable_sort(colours_, {}, &std::pair<std::uint32_t, Highlight>::first);
  // Keep the last of each offset.
  ColourMap kept;
  kept.reserve(colours_.size());
  for (const auto& colour : colours_) {
    if (!kept.empty() && kept.back().first == colour.first) {
      kept.back() = colour;
    } else {
      kept.push_back(colour);
    }
  }
  colours_.clear();
  return kept;
}

void Ctx::set(std::size_t token, Highlight highlight) { colours_.emplace_back(tokens_[token].start(), highlight); }

void Ctx::ident_at(std::uint32_t start, std::uint32_t end, Highlight highlight) {
  if (start >= end) return;
  const auto [from, to] = inside(start, end);
  for (std::size_t at = from; at < to; ++at) {
    if (is_plain_identifier(tokens_[at])) set(at, highlight);
  }
}

void Ctx::scoped_unit(std::uint32_t start, std::uint32_t end) {
  if (start >= end) return;
  const auto [from, to] = inside(start, end);
  std::optional<std::size_t> last;
  for (std::size_t at = from; at < to; ++at) {
    if (!is_plain_identifier(tokens_[at])) continue;
    if (last) set(*last, Highlight::Namespace);
    last = at;
  }
  if (last) set(*last, Highlight::Class);
}

void Ctx::marker_scan(std::uint32_t from, std::uint32_t end) {
  for (std::size_t at = first_from(from); at < tokens_.size(); ++at) {
    const Token& token = tokens_[at];
    if (token.start() >= end) return;
    if (is_symbol(token, "#")) {
      set(at, Highlight::Parameter);
      return;
    }
    if (is_symbol(token, "(") || is_symbol(token, ";")) return;
  }
}

void Ctx::marker_scan(const ast::DataType& type) {
  if (type.is_user_defined()) marker_scan(type.range.start, type.range.end);
}

void Ctx::verbatim(const ast::RawText& raw, Highlight highlight) {
  const auto [from, to] = inside(raw.range.start, raw.range.end);
  std::size_t at = from;
  while (at < to && tokens_[at].kind() == TokenKind::Attribute) ++at;
  if (at >= to || !is_symbol(tokens_[at], ".")) return;
  set(at, highlight);
  if (++at < to && (is_symbol(tokens_[at], "*") || is_plain_identifier(tokens_[at]))) set(at, highlight);
}

void Ctx::named_entry(const ast::Connection& entry, Highlight highlight) {
  const vlog_parser::TextRange name = entry.name.range;
  if (name.empty()) return;
  if (entry.range.start < name.start) {
    const auto [from, to] = inside(entry.range.start, name.start);
    for (std::size_t at = from; at < to; ++at) {
      if (is_symbol(tokens_[at], ".")) set(at, highlight);
    }
  }
  const auto [from, to] = inside(name.start, name.end);
  for (std::size_t at = from; at < to; ++at) {
    if (is_symbol(tokens_[at], "*") || is_plain_identifier(tokens_[at])) set(at, highlight);
  }
}

bool Ctx::has_definition(std::uint32_t offset) const {
  const std::optional<vlog_semantic::workspace::Definition> found = external_.definition_of(semantics_, offset);
  if (!found) return false;
  if (const auto* defs = std::get_if<vlog_semantic::workspace::Defs>(&*found)) return !defs->empty();
  return true;
}

bool Ctx::is_instance(std::uint32_t offset) const {
  const std::optional<vlog_semantic::workspace::Definition> found = external_.definition_of(semantics_, offset);
  if (!found) return false;
  if (const auto* defs = std::get_if<vlog_semantic::workspace::Defs>(&*found))
    return !defs->empty() && defs->front().kind == vlog_semantic::SymbolKind::Instance;
  return std::get<const vlog_semantic::Symbol*>(*found)->kind == vlog_semantic::SymbolKind::Instance;
}

void Ctx::param_overrides(ast::List<ast::ListElem<ast::Connection>> entries) {
  for (const ast::ListElem<ast::Connection>& entry : entries) {
    if (entry.raw()) {
      verbatim(*entry.raw(), Highlight::Parameter);
      continue;
    }
    named_entry(entry.value, Highlight::Parameter);
    if (!entry.value.value()) continue;
    const vlog_parser::TextRange value = entry.value.value()->range;
    const auto [from, to] = inside(value.start, value.end);
    for (std::size_t at = from; at < to; ++at) {
      if (!is_plain_identifier(tokens_[at]) || has_definition(tokens_[at].start())) continue;
      const Token* next = at + 1 < tokens_.size() ? &tokens_[at + 1] : nullptr;
      const bool after_dot = at > 0 && is_symbol(tokens_[at - 1], ".");
      if (next && is_symbol(*next, "::")) {
        set(at, Highlight::Namespace);
      } else if (next && is_symbol(*next, "(") && !after_dot) {
        set(at, Highlight::Function);
      } else {
        set(at, Highlight::Parameter);
      }
    }
  }
}

void Ctx::instantiation(const ast::Instantiation& instantiation, std::uint32_t item_end) {
  const vlog_parser::TextRange type = instantiation.module_name.range;
  scoped_unit(type.start, type.end);
  if (instantiation.params) {
    marker_scan(type.end, item_end);
    param_overrides(instantiation.params->connections);
  }
  for (const ast::Instance& instance : instantiation.instances) {
    ident_at(instance.name.range.start, instance.name.range.end, Highlight::Function);
    for (const ast::ListElem<ast::Connection>& connection : instance.connections) {
      if (connection.raw()) {
        verbatim(*connection.raw(), Highlight::Property);
      } else {
        named_entry(connection.value, Highlight::Property);
      }
    }
  }
}

void Ctx::unit(const ast::ModuleDecl& unit, std::uint32_t item_end) {
  if (unit.params) {
    std::uint32_t from = unit.name.range.end;
    if (!unit.imports.empty() && !unit.imports.back().paths.empty())
      from = unit.imports.back().paths.back().item.range.end;
    marker_scan(from, item_end);
    for (const ast::ListElem<ast::ParamPort>& port : unit.params->params) {
      if (!port.raw()) marker_scan(port.value.data_type);
    }
  }
  if (unit.ports.kind == ast::PortListKind::Ansi) {
    for (const ast::ListElem<ast::AnsiPort>& port : unit.ports.ansi) {
      if (!port.raw()) marker_scan(port.value.data_type);
    }
  }
}

void Ctx::class_header(const ast::ClassDecl& decl, std::uint32_t item_end) {
  if (decl.params) {
    marker_scan(decl.name.range.end, item_end);
    for (const ast::ListElem<ast::ParamPort>& port : decl.params->params) {
      if (!port.raw()) marker_scan(port.value.data_type);
    }
  }
  if (const ast::ClassExtends* extends = decl.extends) {
    scoped_unit(extends->base.range.start, extends->base.range.end);
    if (extends->params) {
      marker_scan(extends->base.range.end, extends->range.end);
      param_overrides(extends->params->connections);
    }
  }
}

void Ctx::bind(const ast::BindDirective& bind, std::uint32_t item_end) {
  if (bind.target.size() == 1 && !bind.target.front().index) {
    const ast::Name& target = bind.target.front().name;
    if (!is_instance(target.range.start)) ident_at(target.range.start, target.range.end, Highlight::Class);
  }
  for (const ast::JoinedName& instance : bind.instances)
    ident_at(instance.range.start, instance.range.end, Highlight::Function);
  instantiation(bind.inst, item_end);
}

void Ctx::items(ast::List<ast::Item> list) {
  for (const ast::Item& item : list) {
    if (window_ && (item.range.start >= window_->end || item.range.end <= window_->start)) continue;
    const std::uint32_t end = item.range.end;
    if (const auto* unit_decl = item.get_if<ast::ModuleDecl>()) {
      unit(*unit_decl, end);
    } else if (const auto* decl = item.get_if<ast::ClassDecl>()) {
      class_header(*decl, end);
    } else if (const auto* type = item.get_if<ast::Typedef>()) {
      marker_scan(type->ty);
    } else if (const auto* param = item.get_if<ast::ParamDecl>()) {
      marker_scan(param->ty);
    } else if (const auto* data = item.get_if<ast::DataDecl>()) {
      marker_scan(data->ty);
    } else if (const auto* port = item.get_if<ast::PortDecl>()) {
      marker_scan(port->ty);
    } else if (const auto* inst = item.get_if<ast::Instantiation>()) {
      instantiation(*inst, end);
    } else if (const auto* gates = item.get_if<ast::GateInstantiation>()) {
      for (const ast::GateInstance& gate : gates->instances) {
        if (gate.name) ident_at(gate.name->range.start, gate.name->range.end, Highlight::Function);
      }
    } else if (const auto* directive = item.get_if<ast::BindDirective>()) {
      bind(*directive, end);
    }
    if (item.is<ast::ModuleDecl, ast::PackageDecl, ast::ClassDecl, ast::GenerateRegion, ast::GenIf, ast::GenBlock,
                ast::GenFor, ast::GenCase>()) {
      vlog_parser::ast::for_each_child_item(item,
                                            [&](const ast::Item& child) { items(ast::List<ast::Item>(&child, 1)); });
    }
  }
}

}  // namespace tarvex_server::features::tokens::instantiation
