#include "tarvex_server/features/hierarchy.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>

#include "base/utf8.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::hierarchy {
namespace {

namespace ast = vlog_parser::ast;
using vlog_semantic::SymbolKind;
using vlog_semantic::instantiations::Site;
using vlog_semantic::instantiations::UnitDecl;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::InstantiationEdge;

bool holds(TextRange range, std::uint32_t offset) { return range.start <= offset && offset <= range.end; }

// A file of the index that is still there, with its URI.
std::optional<std::pair<base::Path, std::string>> usable(const state::Workspace& workspace, FileId file) {
  const base::Path* path = workspace.index().path_of(file);
  if (!path) return std::nullopt;
  std::optional<std::string> uri = locate::uri_of(*path);
  if (!uri) return std::nullopt;
  return std::pair{*path, std::move(*uri)};
}

auto by_place(const auto& item) {
  return std::tuple(std::string_view(item.uri), item.selection.start.line, item.selection.start.character);
}

std::vector<IncomingCall> callers_in(std::span<const InstantiationEdge* const> edges, const std::string& uri,
                                     TextView view) {
  std::vector<std::pair<const InstantiationEdge*, std::vector<TextRange>>> groups;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> group_of;  // by the unit's whole range
  for (const InstantiationEdge* edge : edges) {
    const auto [at, fresh] =
        group_of.try_emplace(std::pair(edge->unit.range.start, edge->unit.range.end), groups.size());
    if (fresh) groups.push_back({edge, {}});
    groups[at->second].second.push_back(edge->type_range);
  }
  std::vector<IncomingCall> calls;
  for (const auto& [edge, sites] : groups) {
    std::optional<Item> from = item_of(uri, view, edge->unit.name, edge->unit.name_range, edge->unit.range);
    if (!from) continue;
    IncomingCall call{.from = std::move(*from), .ranges = {}};
    for (const TextRange& site : sites) call.ranges.push_back({view.at(site.start), view.at(site.end)});
    calls.push_back(std::move(call));
  }
  return calls;
}

// The files that declare modules, each read and parsed at most once while one answer is built.
class DeclaringFiles {
 public:
  struct Parsed {
    std::string text;
    vlog_parser::TolerantParse parse;
    vlog_parser::LineIndex lines;

    explicit Parsed(std::string read)
        : text(std::move(read)), parse(vlog_parser::parse_source_tolerant(text)), lines(text) {}
  };

  explicit DeclaringFiles(const state::Workspace& workspace) : workspace_(workspace) {}

  // None when the file cannot be read.
  const Parsed* parsed(const base::Path& path) {
    auto [at, fresh] = files_.try_emplace(path);
    if (fresh) {
      if (base::Result<std::string> text = workspace_.text_of(path)) at->second = std::make_unique<Parsed>(*text);
    }
    return at->second.get();
  }

  std::vector<Item> declarations_of(std::string_view name) {
    std::vector<Item> items;
    for (const vlog_semantic::workspace::Def& def : workspace_.index().units(name)) {
      if (!vlog_semantic::is_any_of(def.kind, SymbolKind::Module, SymbolKind::Interface)) continue;
      std::optional<std::pair<base::Path, std::string>> file = usable(workspace_, def.file);
      if (!file) continue;
      const Parsed* declaring = parsed(file->first);
      if (!declaring) continue;
      const std::optional<UnitDecl> unit = find_module(declaring->parse.file.items, name, def.name_range);
      if (!unit) continue;
      if (std::optional<Item> item = item_of(std::move(file->second), {declaring->text, &declaring->lines},
                                             unit->decl->name.text, unit->decl->name.range, unit->range)) {
        items.push_back(std::move(*item));
      }
    }
    return items;
  }

 private:
  const state::Workspace& workspace_;
  std::map<base::Path, std::unique_ptr<const Parsed>> files_;
};

// The sites of the whole document, in walk order.
std::vector<Site> sites_of(const state::Document& document) {
  return vlog_semantic::instantiations::walk(document.source.items);
}

}  // namespace

Utf16Position TextView::at(std::uint32_t offset) const {
  return vlog_semantic::workspace::editor_position(*lines, text, offset);
}

std::uint32_t TextView::offset(OffsetOf offset_of, Utf16Position position) const {
  if (position.line == 0 && text.starts_with(base::ByteOrderMark)) ++position.character;
  return offset_of(text, *lines, position);
}

std::optional<Item> item_of(std::string uri, TextView view, std::string_view name, TextRange name_range,
                            TextRange range) {
  if (name_range.empty()) return std::nullopt;
  const bool contains = range.start <= name_range.start && name_range.end <= range.end;
  const TextRange whole = contains ? range : name_range;
  return Item{.name = std::string(name),
              .uri = std::move(uri),
              .range = {view.at(whole.start), view.at(whole.end)},
              .selection = {view.at(name_range.start), view.at(name_range.end)}};
}

std::optional<UnitDecl> find_module(ast::List<ast::Item> items, std::string_view name,
                                    std::optional<TextRange> wanted) {
  std::optional<UnitDecl> first;
  for (const UnitDecl& unit : vlog_semantic::instantiations::collect(items)) {
    if (unit.decl->name.text != name) continue;
    if (!wanted) return unit;
    if (unit.decl->name.range == *wanted) return unit;
    if (!first) first = unit;
  }
  return first;
}

std::vector<Item> declarations_of(const state::Workspace& workspace, std::string_view name) {
  return DeclaringFiles(workspace).declarations_of(name);
}

std::vector<std::vector<IncomingCall>> callers_of_each(const state::Workspace& workspace,
                                                       std::span<const std::string> names) {
  std::vector<std::vector<IncomingCall>> calls(names.size());
  // The edges of every name, bucketed by file, so that each file is read once.
  std::map<FileId, std::vector<std::vector<const InstantiationEdge*>>> by_file;
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (names[at].empty()) continue;
    for (const InstantiationEdge& edge : workspace.index().instantiations(names[at])) {
      auto& buckets = by_file[edge.file];
      buckets.resize(names.size());
      buckets[at].push_back(&edge);
    }
  }
  for (const auto& [file, buckets] : by_file) {
    std::optional<std::pair<base::Path, std::string>> usable_file = usable(workspace, file);
    if (!usable_file) continue;
    base::Result<std::string> text = workspace.text_of(usable_file->first);
    if (!text) continue;
    const vlog_parser::LineIndex lines(*text);
    for (std::size_t at = 0; at < names.size(); ++at) {
      if (buckets[at].empty()) continue;
      std::vector<IncomingCall> found = callers_in(buckets[at], usable_file->second, {*text, &lines});
      std::ranges::move(found, std::back_inserter(calls[at]));
    }
  }
  for (std::vector<IncomingCall>& list : calls) {
    std::ranges::stable_sort(list, {}, [](const IncomingCall& call) { return by_place(call.from); });
  }
  return calls;
}

std::vector<OutgoingCall> outgoing(const state::Workspace& workspace, const Item& item, OffsetOf offset_of) {
  std::optional<std::string> text;
  if (const state::Document* document = workspace.document(item.uri)) {
    text = std::string(document->text());
  } else if (const std::optional<base::Path> path = protocol::uri::uri_to_path(item.uri)) {
    if (base::Result<std::string> read = workspace.text_of(*path)) text = std::move(*read);
  }
  if (!text) return {};
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(*text);
  const vlog_parser::LineIndex lines(*text);
  const TextView view{*text, &lines};
  const std::uint32_t start = view.offset(offset_of, item.selection.start);
  const std::uint32_t end = std::max(start, view.offset(offset_of, item.selection.end));
  const std::optional<UnitDecl> unit = find_module(parse.file.items, item.name, TextRange{start, end});
  if (!unit) return {};
  // A generated netlist instantiates thousands of cells: group by a map, in order of first appearance.
  std::vector<std::pair<std::string_view, std::vector<TextRange>>> groups;
  std::map<std::string_view, std::size_t> group_of;
  for (const Site& site : vlog_semantic::instantiations::walk(unit->decl->items)) {
    if (site.unit) continue;
    const ast::JoinedName& name = site.instantiation->module_name;
    const auto [at, fresh] = group_of.try_emplace(name.text, groups.size());
    if (fresh) groups.push_back({name.text, {}});
    groups[at->second].second.push_back(name.range);
  }
  std::vector<OutgoingCall> calls;
  // A package of cells declares many of the callees: its file is parsed once for all of them.
  DeclaringFiles declaring(workspace);
  for (const auto& [name, sites] : groups) {
    std::vector<Item> declared = declaring.declarations_of(name);
    if (declared.size() != 1) continue;
    OutgoingCall call{.to = std::move(declared.front()), .ranges = {}};
    for (const TextRange& site : sites) call.ranges.push_back({view.at(site.start), view.at(site.end)});
    calls.push_back(std::move(call));
  }
  return calls;
}

Preparation unit_at(const state::Document& document, std::string_view uri, std::uint32_t offset) {
  for (const UnitDecl& unit : vlog_semantic::instantiations::collect(document.source.items)) {
    const TextRange name = unit.decl->name.range;
    if (name.empty() || !holds(name, offset)) continue;
    std::optional<Item> item =
        item_of(std::string(uri), {document.text(), &document.line_index}, unit.decl->name.text, name, unit.range);
    if (!item) return {Prepared::Null, {}};
    return {Prepared::Found, {std::move(*item)}};
  }
  return {};
}

Preparation instantiation_at(const state::Workspace& workspace, const state::Document& document, std::uint32_t offset) {
  const std::vector<Site> sites = sites_of(document);
  const Site* chosen = nullptr;
  for (const Site& site : sites) {
    const TextRange name = site.instantiation->module_name.range;
    if (!name.empty() && holds(name, offset)) {
      chosen = &site;
      break;
    }
  }
  for (const Site& site : sites) {
    if (chosen) break;
    for (const ast::Instance& instance : site.instantiation->instances) {
      if (!instance.name.range.empty() && holds(instance.name.range, offset)) {
        chosen = &site;
        break;
      }
    }
  }
  if (!chosen) return {};
  std::vector<Item> items = declarations_of(workspace, chosen->instantiation->module_name.text);
  if (items.empty()) return {};
  return {Prepared::Found, std::move(items)};
}

Preparation innermost_unit(const state::Document& document, std::string_view uri, std::uint32_t offset) {
  std::optional<UnitDecl> best;
  for (const UnitDecl& unit : vlog_semantic::instantiations::collect(document.source.items)) {
    if (!holds(unit.range, offset)) continue;
    if (!best || unit.range.size() < best->range.size()) best = unit;
  }
  if (!best) return {};
  std::optional<Item> item = item_of(std::string(uri), {document.text(), &document.line_index}, best->decl->name.text,
                                     best->decl->name.range, best->range);
  if (!item) return {Prepared::Null, {}};
  return {Prepared::Found, {std::move(*item)}};
}

}  // namespace tarvex_server::features::hierarchy
