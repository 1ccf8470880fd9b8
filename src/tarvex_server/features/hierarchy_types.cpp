#include "tarvex_server/features/hierarchy_types.hpp"

#include <algorithm>
#include <tuple>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "vlog_parser/parser.hpp"

namespace tarvex_server::features::type_hierarchy {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;
using vlog_semantic::SymbolKind;
using vlog_semantic::classes::ClassSite;

bool holds(TextRange range, std::uint32_t offset) { return range.start <= offset && offset <= range.end; }

std::optional<Item> item_of_class(std::string uri, hierarchy::TextView view, const ClassSite& site) {
  return type_hierarchy::item_of(std::move(uri), view, site.decl->name.text, site.decl->name.range, site.range);
}

// The class an indexed definition names, read from its file's current text.
std::optional<Item> indexed_class(const state::Workspace& workspace, const vlog_semantic::workspace::Def& def,
                                  std::string_view name) {
  const base::Path* path = workspace.index().path_of(def.file);
  if (!path) return std::nullopt;
  std::optional<std::string> uri = locate::uri_of(*path);
  if (!uri) return std::nullopt;
  base::Result<std::string> text = workspace.text_of(*path);
  if (!text) return std::nullopt;
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(*text);
  const std::optional<ClassSite> site = find_class(parse.file.items, name, def.name_range);
  if (!site) return std::nullopt;
  const vlog_parser::LineIndex lines(*text);
  return item_of_class(std::move(*uri), {*text, &lines}, *site);
}

std::optional<ClassSite> class_of_item(const state::Document& document, const Item& item,
                                       hierarchy::OffsetOf offset_of) {
  const hierarchy::TextView view{document.text(), &document.line_index};
  const std::uint32_t start = view.offset(offset_of, item.selection.start);
  const std::uint32_t end = std::max(start, view.offset(offset_of, item.selection.end));
  return find_class(document.source.items, item.name, TextRange{start, end});
}

void append(std::vector<Item>& to, std::vector<Item> more) { std::ranges::move(more, std::back_inserter(to)); }

}  // namespace

std::optional<Item> item_of(std::string uri, hierarchy::TextView view, std::string_view name, TextRange name_range,
                            TextRange range) {
  std::optional<Item> item = hierarchy::item_of(std::move(uri), view, name, name_range, range);
  if (item) item->kind = ClassKind;
  return item;
}

std::optional<ClassSite> find_class(ast::List<ast::Item> items, std::string_view name,
                                    std::optional<TextRange> wanted) {
  std::optional<ClassSite> first;
  for (const ClassSite& site : vlog_semantic::classes::collect(items)) {
    if (site.decl->name.text != name) continue;
    if (!wanted || site.decl->name.range == *wanted) return site;
    if (!first) first = site;
  }
  return first;
}

std::vector<Item> classes_at(const state::Workspace& workspace, const state::Document& document, std::string_view uri,
                             std::uint32_t offset) {
  const std::optional<vlog_semantic::workspace::Definition> found =
      document.external.definition_of(document.semantics, offset);
  if (!found) return {};
  std::vector<Item> items;
  if (const auto* defs = std::get_if<vlog_semantic::workspace::Defs>(&*found)) {
    const vlog_semantic::Reference* reference = document.semantics.reference_at(offset);
    if (!reference) return {};
    for (const vlog_semantic::workspace::Def& def : *defs) {
      if (def.kind != SymbolKind::Class) continue;
      if (std::optional<Item> item = indexed_class(workspace, def, reference->name)) items.push_back(std::move(*item));
    }
    return items;
  }
  const vlog_semantic::Symbol& symbol = *std::get<const vlog_semantic::Symbol*>(*found);
  if (symbol.kind != SymbolKind::Class) return {};
  const std::optional<ClassSite> site = find_class(document.source.items, symbol.name, symbol.name_range);
  if (!site) return {};
  if (std::optional<Item> item = item_of_class(std::string(uri), {document.text(), &document.line_index}, *site))
    items.push_back(std::move(*item));
  return items;
}

std::vector<Item> bases_of(const state::Workspace& workspace, const state::Document& document, std::string_view uri,
                           const Item& item, hierarchy::OffsetOf offset_of) {
  const std::optional<ClassSite> site = class_of_item(document, item, offset_of);
  if (!site) return {};
  std::vector<Item> bases;
  if (const ast::ClassExtends* extends = site->decl->extends; extends && !extends->base.range.empty()) {
    append(bases, classes_at(workspace, document, uri, extends->base.range.end - 1));
  }
  for (const ast::JoinedName& implemented : site->decl->implements) {
    if (!implemented.range.empty()) append(bases, classes_at(workspace, document, uri, implemented.range.end - 1));
  }
  return bases;
}

std::vector<Item> subtypes(const state::Workspace& workspace, const Item& item) {
  if (item.name.empty()) return {};
  const auto& inheritance = workspace.index().tables().inheritance;
  const auto entries = inheritance.find(item.name);
  if (entries == inheritance.end()) return {};
  std::vector<Item> items;
  const auto& list = entries->second;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t run = at;
    while (run < list.size() && list[run].file == list[at].file) ++run;
    const base::Path* path = workspace.index().path_of(list[at].file);
    const std::optional<std::string> uri = path ? locate::uri_of(*path) : std::nullopt;
    std::optional<std::string> text;
    if (uri) {
      if (base::Result<std::string> read = workspace.text_of(*path)) text = std::move(*read);
    }
    if (text) {
      const vlog_parser::LineIndex lines(*text);
      for (std::size_t entry = at; entry < run; ++entry) {
        const vlog_semantic::workspace::DeclSite& derived = list[entry];
        if (std::optional<Item> found =
                type_hierarchy::item_of(*uri, {*text, &lines}, derived.name, derived.name_range, derived.range))
          items.push_back(std::move(*found));
      }
    }
    at = run;
  }
  std::ranges::stable_sort(items, {}, [](const Item& found) {
    return std::tuple(std::string_view(found.uri), found.selection.start.line, found.selection.start.character);
  });
  return items;
}

std::optional<std::vector<Item>> prepare(const state::Workspace& workspace, const state::Document& document,
                                         std::string_view uri, std::uint32_t offset, hierarchy::OffsetOf offset_of) {
  const hierarchy::TextView view{document.text(), &document.line_index};
  const std::vector<ClassSite> classes = vlog_semantic::classes::collect(document.source.items);
  for (const ClassSite& site : classes) {
    if (site.decl->name.range.empty() || !holds(site.decl->name.range, offset)) continue;
    std::optional<Item> item = item_of_class(std::string(uri), view, site);
    if (!item) return std::nullopt;
    return std::vector<Item>{std::move(*item)};
  }
  if (std::vector<Item> named = classes_at(workspace, document, uri, offset); !named.empty()) return named;
  std::optional<ClassSite> innermost;
  for (const ClassSite& site : classes) {
    if (holds(site.range, offset) && (!innermost || site.range.size() < innermost->range.size())) innermost = site;
  }
  if (!innermost) return std::nullopt;
  std::optional<Item> item = item_of_class(std::string(uri), view, *innermost);
  if (!item) return std::nullopt;
  const std::span<const vlog_parser::Token> tokens = document.tokens.tokens;
  const auto token = std::ranges::partition_point(
      tokens, [&](const vlog_parser::Token& t) { return document.tokens.end_of(t) < offset; });
  const bool on_super =
      token != tokens.end() && token->start() <= offset && document.tokens.text(*token) == "super" &&
      (token->kind() == vlog_parser::TokenKind::Ident || token->kind() == vlog_parser::TokenKind::Keyword);
  if (on_super) {
    if (std::vector<Item> bases = bases_of(workspace, document, uri, *item, offset_of); !bases.empty()) return bases;
  }
  return std::vector<Item>{std::move(*item)};
}

std::vector<Item> supertypes(const state::Workspace& workspace, const Item& item, hierarchy::OffsetOf offset_of) {
  if (const state::Document* open = workspace.document(item.uri))
    return bases_of(workspace, *open, item.uri, item, offset_of);
  const std::optional<base::Path> path = protocol::uri::uri_to_path(item.uri);
  if (!path) return {};
  base::Result<std::string> text = workspace.text_of(*path);
  if (!text) return {};
  const state::Document document = state::Document::analysed(*path, std::move(*text), workspace.index());
  return bases_of(workspace, document, item.uri, item, offset_of);
}

}  // namespace tarvex_server::features::type_hierarchy
