#include "tarvex_server/features/hierarchy_calls.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <variant>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/protocol/uri.hpp"

namespace tarvex_server::features::hierarchy {
namespace {

using vlog_parser::TextRange;
using vlog_semantic::Reference;
using vlog_semantic::ReferenceId;
using vlog_semantic::ScopeId;
using vlog_semantic::ScopeKind;
using vlog_semantic::Semantics;
using vlog_semantic::Symbol;
using vlog_semantic::SymbolId;
using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::Def;

constexpr std::uint32_t FunctionKind = 12;
constexpr std::uint32_t MethodKind = 6;
constexpr std::uint32_t PackageKind = 4;
constexpr std::uint32_t ClassKind = 5;

constexpr std::array<std::string_view, 4> Words{"function", "task", "package", "class"};

bool is_subroutine(SymbolKind kind) { return vlog_semantic::is_any_of(kind, SymbolKind::Function, SymbolKind::Task); }

TextView view_of(const state::Document& document) { return {document.text(), &document.line_index}; }

// 6 for a method, declared directly in a class, else 12.
std::uint32_t subroutine_kind(const Semantics& semantics, const Symbol& symbol) {
  return semantics.scopes.contains(symbol.scope) && semantics.scopes[symbol.scope].kind == ScopeKind::Class
             ? MethodKind
             : FunctionKind;
}

std::optional<Item> subroutine_item(const std::string& uri, const state::Document& document, SymbolId id) {
  const Symbol& symbol = document.semantics.symbols[id];
  return tf::built(uri, document, id, symbol.kind == SymbolKind::Task ? DataKind::Task : DataKind::Function,
                   subroutine_kind(document.semantics, symbol));
}

SymbolId id_of(const Semantics& semantics, const Symbol* symbol) {
  return SymbolId{static_cast<std::uint32_t>(symbol - &*semantics.symbols.begin())};
}

// The name of the symbol that owns the scope, if any.
std::optional<std::string_view> owner_name(const Semantics& semantics, ScopeId scope) {
  if (!semantics.scopes.contains(scope)) return std::nullopt;
  const std::optional<SymbolId> owner = semantics.scopes[scope].owner;
  if (!owner || !semantics.symbols.contains(*owner)) return std::nullopt;
  return semantics.symbols[*owner].name;
}

// Whether the chain of scopes from `from` outwards reaches `wanted`.
bool reaches(const Semantics& semantics, ScopeId from, ScopeId wanted) {
  for (std::optional<ScopeId> at = from; at && semantics.scopes.contains(*at); at = semantics.scopes[*at].parent) {
    if (*at == wanted) return true;
  }
  return false;
}

bool names_def(const state::Document& document, ReferenceId reference, const Def& def) {
  const vlog_semantic::workspace::ExternalTarget* found = document.external.get(reference);
  return found && found->one() && *found->one() == def;
}

// The unit, package, subroutine or class whose body holds a call site.
std::optional<SymbolId> caller_of(const Semantics& semantics, ScopeId scope) {
  for (std::optional<ScopeId> at = scope; at && semantics.scopes.contains(*at); at = semantics.scopes[*at].parent) {
    const vlog_semantic::Scope& current = semantics.scopes[*at];
    if (current.kind == ScopeKind::Root) return std::nullopt;
    const bool owning = vlog_semantic::is_any_of(current.kind, ScopeKind::Unit, ScopeKind::Package, ScopeKind::Function,
                                                 ScopeKind::Task, ScopeKind::Class);
    if (owning && current.owner) return current.owner;
  }
  return std::nullopt;
}

std::optional<Item> caller_item(const std::string& uri, const state::Document& document, SymbolId id) {
  const Semantics& semantics = document.semantics;
  if (!semantics.symbols.contains(id)) return std::nullopt;
  const Symbol& symbol = semantics.symbols[id];
  if (is_subroutine(symbol.kind)) return subroutine_item(uri, document, id);
  if (symbol.kind == SymbolKind::Package) return tf::built(uri, document, id, DataKind::Package, PackageKind);
  if (symbol.kind == SymbolKind::Class) return tf::built(uri, document, id, DataKind::Class, ClassKind);
  return item_of(uri, view_of(document), symbol.name, symbol.name_range, symbol.range);
}

// The call sites of a document grouped by caller, groups in order of first appearance.
std::vector<IncomingCall> callers(const state::Document& document, const std::string& uri,
                                  base::FunctionRef<bool(ReferenceId, const Reference&)> names_target) {
  const Semantics& semantics = document.semantics;
  std::vector<std::pair<SymbolId, std::vector<TextRange>>> groups;
  for (const ReferenceId id : semantics.references.ids()) {
    const Reference& reference = semantics.references[id];
    if (!names_target(id, reference) || !calls::is_call(document, id)) continue;
    const std::optional<SymbolId> caller = caller_of(semantics, reference.scope);
    if (!caller) continue;
    const auto same = std::ranges::find(groups, *caller, &std::pair<SymbolId, std::vector<TextRange>>::first);
    if (same != groups.end()) {
      same->second.push_back(reference.range);
    } else {
      groups.push_back({*caller, {reference.range}});
    }
  }
  std::vector<IncomingCall> found;
  const TextView view = view_of(document);
  for (const auto& [caller, ranges] : groups) {
    std::optional<Item> from = caller_item(uri, document, caller);
    if (!from) continue;
    IncomingCall call{.from = std::move(*from), .ranges = {}};
    for (const TextRange& range : ranges) call.ranges.push_back({view.at(range.start), view.at(range.end)});
    found.push_back(std::move(call));
  }
  return found;
}

std::optional<Def> indexed_def_of(const state::Workspace& workspace, const state::Document& document, SymbolId symbol) {
  if (!document.path) return std::nullopt;
  const std::optional<vlog_semantic::workspace::FileId> file = workspace.index_file_id(*document.path);
  if (!file) return std::nullopt;
  return nav::indexed_def_in_file(workspace, document.semantics, symbol, *file);
}

void append(std::vector<IncomingCall>& to, std::vector<IncomingCall> more) {
  std::ranges::move(more, std::back_inserter(to));
}

// The callers in files other than the target's: open buffers first, then the indexed files that refer to it.
std::vector<IncomingCall> other_files(const state::Workspace& workspace, const base::Path& target_path,
                                      std::string_view name, const Def& def) {
  const auto elsewhere = [&](const state::Document& document) {
    return document.path && !state::Workspace::is_same_file(*document.path, target_path);
  };
  for (const auto& [uri, document] : workspace.documents()) {
    if (!elsewhere(document)) continue;
    for (const ReferenceId id : document.semantics.references.ids()) {
      if (document.semantics.references[id].name != name) continue;
      const auto* found = document.external.get(id);
      if (found && found->is_several() && std::ranges::find(found->defs, def) != found->defs.end()) return {};
    }
  }
  const auto naming = [&](const state::Document& document) {
    return [&document, name, &def](ReferenceId id, const Reference& reference) {
      return reference.name == name && names_def(document, id, def);
    };
  };
  std::vector<IncomingCall> found;
  for (const auto& [uri, document] : workspace.documents()) {
    if (!elsewhere(document)) continue;
    // A file open under several URIs is searched once.
    const std::optional<base::Path> path = workspace.answering_path(uri, document);
    const std::optional<std::string> file_uri = path ? locate::uri_of(*path) : std::nullopt;
    if (!file_uri) continue;
    append(found, callers(document, *file_uri, naming(document)));
  }
  std::vector<base::Path> paths;
  for (const vlog_semantic::workspace::ReferenceSite& site : workspace.index().references_to(def)) {
    const base::Path* path = workspace.index().path_of(site.file);
    if (!path || state::Workspace::is_same_file(*path, target_path) || workspace.open_document_for_path(*path))
      continue;
    paths.push_back(*path);
  }
  std::ranges::sort(paths);
  paths.erase(std::ranges::unique(paths).begin(), paths.end());
  for (const base::Path& path : paths) {
    const std::optional<std::string> file_uri = locate::uri_of(path);
    if (!file_uri) continue;
    const std::optional<tf::Analysis> analysis = tf::load_path(workspace, path);
    if (!analysis) continue;
    append(found, callers(analysis->document(), *file_uri, naming(analysis->document())));
  }
  return found;
}

}  // namespace

namespace tf {

std::string_view word_of(DataKind kind) { return Words[static_cast<std::size_t>(kind)]; }

std::optional<DataKind> data_kind_of(std::string_view word) {
  const auto found = std::ranges::find(Words, word);
  if (found == Words.end()) return std::nullopt;
  return static_cast<DataKind>(found - Words.begin());
}

std::optional<Analysis> load_path(const state::Workspace& workspace, const base::Path& path) {
  if (const std::optional<state::OpenDocument> open = workspace.open_document_for_path(path))
    return Analysis::open(*open->document);
  base::Result<std::string> text = workspace.text_of(path);
  if (!text) return std::nullopt;
  return Analysis::disk(state::Document::analysed(path, std::move(*text), workspace.index()));
}

std::optional<Item> built(const std::string& uri, const state::Document& document, SymbolId id, DataKind kind,
                          std::uint32_t protocol_kind) {
  const Semantics& semantics = document.semantics;
  if (!semantics.symbols.contains(id)) return std::nullopt;
  const Symbol& symbol = semantics.symbols[id];
  std::optional<Item> item = item_of(uri, view_of(document), symbol.name, symbol.name_range, symbol.range);
  if (!item) return std::nullopt;
  item->kind = protocol_kind;
  if (const std::optional<std::string_view> owner = owner_name(semantics, symbol.scope))
    item->detail = std::string(*owner);
  item->data = ItemData{.kind = kind, .name = std::string(symbol.name), .offset = symbol.name_range.start};
  return item;
}

std::optional<Item> Loaded::item(const Def& def) {
  const base::Path* path = workspace_.index().path_of(def.file);
  if (!path) return std::nullopt;
  const std::optional<std::string> uri = locate::uri_of(*path);
  if (!uri) return std::nullopt;
  auto analysis = analyses_.find(*path);
  if (analysis == analyses_.end()) analysis = analyses_.emplace(*path, load_path(workspace_, *path)).first;
  if (!analysis->second) return std::nullopt;
  const state::Document& document = analysis->second->document();
  const Semantics& semantics = document.semantics;
  const auto live = [&](SymbolId id) { return indexed_def_of(workspace_, document, id) == def; };
  std::optional<SymbolId> same_name_range;
  std::optional<SymbolId> first_live;
  for (const SymbolId id : semantics.symbols.ids()) {
    const Symbol& symbol = semantics.symbols[id];
    if (symbol.kind != def.kind) continue;
    if (!same_name_range && symbol.name_range == def.name_range) {
      same_name_range = id;
      if (live(id)) return subroutine_item(*uri, document, id);
    }
    if (!first_live && live(id)) first_live = id;
  }
  if (first_live) return subroutine_item(*uri, document, *first_live);
  if (same_name_range) return subroutine_item(*uri, document, *same_name_range);
  return std::nullopt;
}

std::optional<Target> target(const state::Workspace& workspace, const Item& item, const ItemData& data,
                             OffsetOf offset_of) {
  if (data.kind == DataKind::Package || data.kind == DataKind::Class) return std::nullopt;
  const SymbolKind wanted = data.kind == DataKind::Task ? SymbolKind::Task : SymbolKind::Function;
  std::optional<Analysis> analysis;
  if (const state::Document* open = workspace.document(item.uri)) {
    analysis = Analysis::open(*open);
  } else if (const std::optional<base::Path> path = protocol::uri::uri_to_path(item.uri)) {
    analysis = load_path(workspace, *path);
  }
  if (!analysis) return std::nullopt;
  const state::Document& document = analysis->document();
  const Semantics& semantics = document.semantics;
  std::vector<SymbolId> candidates;
  for (const SymbolId id : semantics.symbols_named(data.name)) {
    if (semantics.symbols[id].kind == wanted) candidates.push_back(id);
  }
  const auto starting_at = [&](std::uint32_t offset) {
    return std::ranges::find_if(candidates,
                                [&](SymbolId id) { return semantics.symbols[id].name_range.start == offset; });
  };
  auto chosen = starting_at(data.offset);
  if (chosen == candidates.end()) chosen = starting_at(view_of(document).offset(offset_of, item.selection.start));
  if (chosen != candidates.end()) return Target{std::move(*analysis), *chosen};
  std::optional<SymbolId> by_name;
  std::size_t matches = 0;
  for (const SymbolId id : candidates) {
    const std::optional<std::string_view> owner = owner_name(semantics, semantics.symbols[id].scope);
    const bool same = owner ? item.detail && *item.detail == *owner : !item.detail;
    if (same && ++matches == 1) by_name = id;
  }
  if (matches != 1) return std::nullopt;
  return Target{std::move(*analysis), *by_name};
}

std::optional<ScopeId> enclosing(const Semantics& semantics, std::uint32_t offset) {
  std::optional<ScopeId> best;
  for (const ScopeId id : semantics.scopes.ids()) {
    const vlog_semantic::Scope& scope = semantics.scopes[id];
    if (!vlog_semantic::is_any_of(scope.kind, ScopeKind::Function, ScopeKind::Task)) continue;
    if (scope.range.start > offset || offset > scope.range.end) continue;
    if (!scope.owner || !semantics.symbols.contains(*scope.owner) ||
        !is_subroutine(semantics.symbols[*scope.owner].kind))
      continue;
    if (!best || scope.range.size() < semantics.scopes[*best].range.size()) best = id;
  }
  return best;
}

Preparation named_at(const state::Workspace& workspace, const state::Document& document, std::string_view uri,
                     std::uint32_t offset) {
  std::optional<vlog_semantic::workspace::Definition> found =
      document.external.definition_of(document.semantics, offset);
  if (!found && offset > 0) found = document.external.definition_of(document.semantics, offset - 1);
  if (!found) return {};
  std::vector<Item> items;
  if (const auto* local = std::get_if<const Symbol*>(&*found)) {
    if (is_subroutine((*local)->kind)) {
      if (std::optional<Item> item = subroutine_item(std::string(uri), document, id_of(document.semantics, *local)))
        items.push_back(std::move(*item));
    }
  } else {
    Loaded loaded(workspace);
    for (const Def& def : std::get<vlog_semantic::workspace::Defs>(*found)) {
      if (!is_subroutine(def.kind)) continue;
      if (std::optional<Item> item = loaded.item(def)) items.push_back(std::move(*item));
    }
  }
  if (items.empty()) return {};
  return {Prepared::Found, std::move(items)};
}

Preparation around(const state::Document& document, std::string_view uri, std::uint32_t offset) {
  const std::optional<ScopeId> scope = enclosing(document.semantics, offset);
  if (!scope) return {};
  std::optional<Item> item = subroutine_item(std::string(uri), document, *document.semantics.scopes[*scope].owner);
  if (!item) return {};
  return {Prepared::Found, {std::move(*item)}};
}

}  // namespace tf

namespace calls {

bool is_call(const state::Document& document, ReferenceId id) {
  const Semantics& semantics = document.semantics;
  const Reference& reference = semantics.references[id];
  if (std::ranges::any_of(semantics.duplicates,
                          [&](const vlog_semantic::Duplicate& repeat) { return repeat.name_range == reference.range; }))
    return false;
  if (!reference.resolution.is_local() || !semantics.symbols.contains(reference.resolution.symbol)) return true;
  const SymbolId target = reference.resolution.symbol;
  const Symbol& symbol = semantics.symbols[target];
  if (symbol.body_scope && semantics.scopes.contains(*symbol.body_scope)) {
    const TextRange body = semantics.scopes[*symbol.body_scope].range;
    const bool inside = body.start <= reference.range.start && reference.range.end <= body.end;
    // An end label lies inside the body's range but is read outside it.
    if (inside && !reaches(semantics, reference.scope, *symbol.body_scope)) return false;
  }
  if (symbol.kind != SymbolKind::Function) return true;
  for (std::optional<ScopeId> at = reference.scope; at && semantics.scopes.contains(*at);
       at = semantics.scopes[*at].parent) {
    const vlog_semantic::Scope& scope = semantics.scopes[*at];
    if (scope.kind == ScopeKind::Function && scope.owner == target) {
      // In its own body the bare name is the return variable.
      const std::span<const vlog_parser::Token> tokens = document.tokens.tokens;
      const std::size_t next = state::first_token_from(tokens, reference.range.end);
      return next < tokens.size() && tokens[next].kind() == vlog_parser::TokenKind::Symbol &&
             vlog_parser::spelling(tokens[next].sym()) == "(";
    }
  }
  return true;
}

std::vector<IncomingCall> incoming(const state::Workspace& workspace, const Item& item, const ItemData& data,
                                   OffsetOf offset_of) {
  const std::optional<tf::Target> found = tf::target(workspace, item, data, offset_of);
  if (!found) return {};
  const state::Document& document = found->analysis.document();
  const SymbolId target = found->symbol;
  const std::string_view name = document.semantics.symbols[target].name;
  const std::optional<Def> def = indexed_def_of(workspace, document, target);
  std::vector<IncomingCall> all = callers(document, item.uri, [&](ReferenceId id, const Reference& reference) {
    if (reference.name != name) return false;
    if (reference.resolution.is_local()) return reference.resolution.symbol == target;
    return def && names_def(document, id, *def);
  });
  if (def && document.path && !workspace.index().references_are_ambiguous(*def)) {
    append(all, other_files(workspace, *document.path, name, *def));
  }
  std::ranges::stable_sort(all, {}, [](const IncomingCall& call) {
    return std::tuple(std::string_view(call.from.uri), call.from.selection.start.line,
                      call.from.selection.start.character);
  });
  return all;
}

std::vector<OutgoingCall> outgoing(const state::Workspace& workspace, const Item& item, const ItemData& data,
                                   OffsetOf offset_of) {
  const std::optional<tf::Target> found = tf::target(workspace, item, data, offset_of);
  if (!found) return {};
  const state::Document& document = found->analysis.document();
  const Semantics& semantics = document.semantics;
  std::vector<ScopeId> bodies;
  for (const ScopeId id : semantics.scopes.ids()) {
    const vlog_semantic::Scope& scope = semantics.scopes[id];
    if (vlog_semantic::is_any_of(scope.kind, ScopeKind::Function, ScopeKind::Task) && scope.owner == found->symbol)
      bodies.push_back(id);
  }
  using Callee = std::variant<SymbolId, Def>;
  std::vector<std::pair<Callee, std::vector<TextRange>>> groups;
  for (const ReferenceId id : semantics.references.ids()) {
    const Reference& reference = semantics.references[id];
    const bool in_body =
        std::ranges::any_of(bodies, [&](ScopeId body) { return reaches(semantics, reference.scope, body); });
    if (!in_body || !is_call(document, id)) continue;
    std::optional<Callee> callee;
    if (reference.resolution.is_local()) {
      const SymbolId local = reference.resolution.symbol;
      if (semantics.symbols.contains(local) && is_subroutine(semantics.symbols[local].kind)) callee = local;
    } else if (const auto* resolved = document.external.get(id);
               resolved && resolved->one() && is_subroutine(resolved->one()->kind)) {
      callee = *resolved->one();
    }
    if (!callee) continue;
    const auto same = std::ranges::find(groups, *callee, &std::pair<Callee, std::vector<TextRange>>::first);
    if (same != groups.end()) {
      same->second.push_back(reference.range);
    } else {
      groups.push_back({*callee, {reference.range}});
    }
  }
  tf::Loaded loaded(workspace);
  const TextView view = view_of(document);
  std::vector<OutgoingCall> calls;
  for (const auto& [callee, ranges] : groups) {
    std::optional<Item> to = std::holds_alternative<SymbolId>(callee)
                                 ? subroutine_item(item.uri, document, std::get<SymbolId>(callee))
                                 : loaded.item(std::get<Def>(callee));
    if (!to) continue;
    OutgoingCall call{.to = std::move(*to), .ranges = {}};
    for (const TextRange& range : ranges) call.ranges.push_back({view.at(range.start), view.at(range.end)});
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace calls
}  // namespace tarvex_server::features::hierarchy
