#include "tarvex_server/features/type_def.hpp"

#include <algorithm>

#include "vlog_parser/walk.hpp"

namespace tarvex_server::features::type_def {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;
using vlog_semantic::SymbolKind;

// Every data type in the tree, each with the part of its declaration that it governs: from the type to the next
// type of the same item or statement, else to that node's end. Keyword and implicit types are kept, so that a
// name declared with one finds no type of a neighbour.
class TypeSites final : ast::Visitor {
 public:
  explicit TypeSites(std::uint32_t offset) : offset_(offset) {}

  std::vector<Site> of(const ast::List<ast::Item>& items) {
    for (const ast::Item& item : items) {
      if (holds(item.range)) this->item(item);
    }
    return std::move(sites_);
  }

 private:
  bool holds(TextRange range) const { return range.start <= offset_ && offset_ < range.end; }

  void item(const ast::Item& node) override {
    within(node.range, [&] { ast::walk_children(node, *this); });
  }
  void stmt(const ast::Stmt& node) override {
    within(node.range, [&] { ast::walk_children(node, *this); });
  }
  void data_type(const ast::DataType& node) override {
    close_open_site(node.range.start);
    open_.push_back(sites_.size());
    sites_.push_back({node.is_user_defined() ? node.name.text : std::string_view(), {node.range.start, end_}});
    ast::walk_children(node, *this);
  }

  // The types of a node govern up to its end; the node's own types end where it ends.
  template <class Walk>
  void within(TextRange range, Walk walk) {
    if (!holds(range)) return;
    const std::uint32_t outer_end = end_;
    const std::size_t outer_open = open_.size();
    end_ = range.end;
    walk();
    for (std::size_t at = outer_open; at < open_.size(); ++at) sites_[open_[at]].range.end = range.end;
    open_.resize(outer_open);
    end_ = outer_end;
  }

  // A new type ends the part of the previous type of the same node.
  void close_open_site(std::uint32_t start) {
    if (open_.empty()) return;
    Site& previous = sites_[open_.back()];
    previous.range.end = std::max(previous.range.start, start);
    open_.pop_back();
  }

  std::uint32_t offset_;
  std::uint32_t end_ = 0;
  std::vector<Site> sites_;
  std::vector<std::size_t> open_;  // sites whose end is not known yet
};

}  // namespace

std::optional<Site> site_at(const ast::List<ast::Item>& items, std::uint32_t offset) {
  std::optional<Site> innermost;
  for (const Site& site : TypeSites(offset).of(items)) {
    if (!site.range.contains(offset)) continue;
    if (!innermost || site.range.size() < innermost->range.size()) innermost = site;
  }
  if (!innermost || innermost->type.empty()) return std::nullopt;
  return innermost;
}

std::optional<TextRange> type_span(const vlog_semantic::Semantics& semantics, const Site& site) {
  const std::size_t qualifier = site.type.rfind("::");
  const std::string_view simple = qualifier == std::string_view::npos ? site.type : site.type.substr(qualifier + 2);
  const std::string_view interface = simple.substr(0, simple.find('.'));
  for (const vlog_semantic::Reference& reference : semantics.references) {
    if (reference.range.empty() || !site.range.contains(reference.range.start)) continue;
    if (reference.name == site.type || reference.name == simple || reference.name == interface) return reference.range;
  }
  return std::nullopt;
}

std::optional<TextRange> type_name(const state::Document& document, std::uint32_t offset) {
  const vlog_semantic::Semantics& semantics = document.semantics;
  const ast::List<ast::Item>& items = document.source.items;
  if (const std::optional<Site> site = site_at(items, offset)) {
    const std::optional<TextRange> span = type_span(semantics, *site);
    if (span && span->contains(offset)) return span;
  }
  const vlog_semantic::Reference* reference = semantics.reference_at(offset);
  if (reference && reference->resolution.is_local() && semantics.symbols.contains(reference->resolution.symbol)) {
    const SymbolKind kind = semantics.symbols[reference->resolution.symbol].kind;
    if (vlog_semantic::is_any_of(kind, SymbolKind::Module, SymbolKind::Interface, SymbolKind::Typedef,
                                 SymbolKind::Class))
      return reference->range;
  }
  std::optional<vlog_semantic::SymbolId> symbol;
  if (reference && reference->resolution.is_local()) symbol = reference->resolution.symbol;
  if (!symbol) symbol = semantics.symbol_at(offset);
  if (!symbol || !semantics.symbols.contains(*symbol)) return std::nullopt;
  const TextRange name = semantics.symbols[*symbol].name_range;
  if (name.empty()) return std::nullopt;
  const std::optional<Site> declared = site_at(items, name.start);
  if (!declared) return std::nullopt;
  return type_span(semantics, *declared);
}

}  // namespace tarvex_server::features::type_def
