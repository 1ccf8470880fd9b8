// The references answer: the index's postings for files that are not open, every open buffer searched afresh, and
// the document's own occurrences whenever the index cannot vouch for the whole answer.
#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <variant>

#include "base/os/files.hpp"
#include "tarvex_server/features/nav.hpp"
#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

using state::Document;
using state::Workspace;
using vlog_semantic::Reference;
using vlog_semantic::ReferenceId;
using vlog_semantic::Semantics;
using vlog_semantic::SymbolId;
using vlog_semantic::workspace::FileId;

// Whether a file is open costs its canonical path: each file is asked once for one answer.
class OpenFiles {
 public:
  explicit OpenFiles(const Workspace& workspace) : workspace_(workspace) {}

  const Document* document_for(const base::Path& path) {
    const auto [known, fresh] = documents_.try_emplace(path.bytes());
    if (fresh) {
      if (const auto open = workspace_.open_document_for_path(path)) known->second = open->document;
    }
    return known->second;
  }

 private:
  const Workspace& workspace_;
  std::unordered_map<std::string, const Document*> documents_;  // by the path's bytes; null: not open
};

std::vector<Location> hit_locations(OpenFiles& open, const std::vector<nav::Hit>& hits, std::string_view name,
                                    const nav::DeclaringFile* declaring);

// What a references request is about, when the index can answer for it.
struct IndexedTarget {
  Def def;
  std::string name;
  base::Path declaring;
};

std::optional<SymbolId> local_symbol_at(const Semantics& semantics, std::uint32_t offset) {
  if (const Reference* reference = semantics.reference_at(offset)) {
    if (reference->resolution.is_local()) return reference->resolution.symbol;
  }
  return semantics.symbol_at(offset);
}

std::vector<Location> local_answer(const Workspace& workspace, std::string_view uri, const Document& document,
                                   std::uint32_t offset, bool include_declaration) {
  const std::vector<TextRange> ranges =
      nav::occurrences(document.semantics, local_symbol_at(document.semantics, offset), include_declaration);
  std::vector<Location> found;
  const std::string target = nav::path_to_uri_or_self(workspace, uri);
  for (const TextRange range : ranges) {
    found.push_back({target, document.line_index.utf16_position(document.text(), range.start),
                     document.line_index.utf16_position(document.text(), range.end)});
  }
  return found;
}

// Whether the name at the offset may be used in other files, so that the index is asked.
bool may_leave_the_file(const Workspace& workspace, const Document& document, std::uint32_t offset) {
  const Semantics& semantics = document.semantics;
  const std::optional<ReferenceId> occurrence = semantics.reference_id_at(offset);
  if (occurrence) {
    if (const auto* target = document.external.get(*occurrence)) return !target->defs.empty();
  }
  std::optional<SymbolId> symbol;
  if (occurrence && semantics.references[*occurrence].resolution.is_local())
    symbol = semantics.references[*occurrence].resolution.symbol;
  if (!symbol) symbol = semantics.symbol_at(offset);
  if (!symbol || !semantics.symbols.contains(*symbol)) return false;
  const vlog_semantic::Symbol& declared = semantics.symbols[*symbol];
  if (!workspace.index().units(declared.name).empty()) return true;
  const std::optional<std::string> key = semantics.member_key(declared.scope);
  return key && !workspace.index().member(*key, declared.name, vlog_semantic::workspace::Reach::Hierarchical).empty();
}

std::optional<IndexedTarget> target_at(const Workspace& workspace, const Document& document, std::uint32_t offset) {
  const auto definition = document.external.definition_of(document.semantics, offset);
  if (!definition) return std::nullopt;
  if (const auto* local = std::get_if<const vlog_semantic::Symbol*>(&*definition)) {
    const std::optional<FileId> file = workspace.index_file_id(*document.path);
    if (!file) return std::nullopt;
    const SymbolId symbol{static_cast<std::uint32_t>(std::distance(&*document.semantics.symbols.begin(), *local))};
    std::optional<Def> def = nav::indexed_def_in_file(workspace, document.semantics, symbol, *file);
    if (!def) return std::nullopt;
    const base::Path* declaring = workspace.index().path_of(*file);
    if (!declaring) return std::nullopt;
    return IndexedTarget{std::move(*def), std::string((*local)->name), *declaring};
  }
  const auto defs = std::get<vlog_semantic::workspace::Defs>(*definition);
  if (defs.size() != 1) return std::nullopt;
  const base::Path* path = workspace.index().path_of(defs.front().file);
  const Reference* reference = document.semantics.reference_at(offset);
  if (!path || !reference) return std::nullopt;
  return IndexedTarget{defs.front(), std::string(reference->name), *path};
}

// The uses in open buffers; none when one of them is ambiguous about the target.
std::optional<std::vector<nav::Hit>> open_hits(const Workspace& workspace, const IndexedTarget& target) {
  std::vector<nav::Hit> hits;
  for (const auto& [uri, document] : workspace.documents()) {
    // A file open under several URIs is searched once.
    const std::optional<base::Path> path = workspace.answering_path(uri, document);
    if (!path) continue;
    const std::optional<FileId> file = workspace.index_file_id(*path);
    const Semantics& semantics = document.semantics;
    for (const ReferenceId id : semantics.references.ids()) {
      const Reference& reference = semantics.references[id];
      if (reference.name != target.name || reference.range.empty()) continue;
      if (reference.resolution.is_local()) {
        if (file && nav::indexed_def_in_file(workspace, semantics, reference.resolution.symbol, *file) == target.def)
          hits.push_back({*path, reference.range});
        continue;
      }
      const auto* resolved = document.external.get(id);
      if (!resolved) continue;
      if (resolved->one() && *resolved->one() == target.def) {
        hits.push_back({*path, reference.range});
      } else if (resolved->is_several() && std::ranges::find(resolved->defs, target.def) != resolved->defs.end()) {
        return std::nullopt;
      }
    }
  }
  return hits;
}

// The name range of the target in an open declaring buffer.
std::optional<TextRange> open_declaration(const Workspace& workspace, const Document& document,
                                          const IndexedTarget& target) {
  if (const std::optional<FileId> file = workspace.index_file_id(*document.path)) {
    for (const SymbolId symbol : document.semantics.symbols_named(target.name)) {
      if (nav::indexed_def_in_file(workspace, document.semantics, symbol, *file) == target.def)
        return document.semantics.symbols[symbol].name_range;
    }
  }
  const TextRange recorded = target.def.name_range;
  if (hover::spells_exactly(document.text(), recorded.start, recorded.end, target.name)) return recorded;
  return std::nullopt;
}

}  // namespace

std::vector<Location> nav::references(const Workspace& workspace, std::string_view uri, std::uint32_t offset,
                                      bool include_declaration) {
  const Document* document = workspace.document(uri);
  if (!document) return {};
  const auto local = [&] { return local_answer(workspace, uri, *document, offset, include_declaration); };
  if (!document->path || !may_leave_the_file(workspace, *document, offset)) return local();
  const std::optional<IndexedTarget> target = target_at(workspace, *document, offset);
  if (!target || workspace.index().references_are_ambiguous(target->def)) return local();

  std::vector<Hit> hits;
  OpenFiles open(workspace);
  for (const auto& site : workspace.index().references_to(target->def)) {
    const base::Path* path = workspace.index().path_of(site.file);
    if (!path) return local();
    if (!open.document_for(*path)) hits.push_back({*path, site.range});
  }
  std::optional<std::vector<Hit>> in_buffers = open_hits(workspace, *target);
  if (!in_buffers) return local();
  std::ranges::move(*in_buffers, std::back_inserter(hits));

  const auto declaring_document = workspace.open_document_for_path(target->declaring);
  std::optional<DeclaringFile> declaring;
  std::optional<TextRange> declaration;
  if (!declaring_document && hierarchical_only(workspace.index(), target->def, target->name)) {
    if (auto text = workspace.text_of(target->declaring)) {
      const auto analysed = vlog_semantic::workspace::analyzed_facts(target->declaring, *text);
      for (const SymbolId symbol : analysed.model.symbols_named(target->name)) {
        if (indexed_def_in_file(workspace, analysed.model, symbol, target->def.file) != target->def) continue;
        for (const TextRange range : occurrences(analysed.model, symbol, false))
          hits.push_back({target->declaring, range});
        declaration = analysed.model.symbols[symbol].name_range;
        break;
      }
      declaring = DeclaringFile{target->declaring, std::move(*text)};
    }
  }
  if (include_declaration) {
    if (declaring_document) {
      declaration = open_declaration(workspace, *declaring_document->document, *target);
    } else if (!declaration) {
      declaration = target->def.name_range;
    }
    if (declaration) hits.push_back({target->declaring, *declaration});
  }
  return hit_locations(open, hits, target->name, declaring ? &*declaring : nullptr);
}

std::optional<nav::Unlisted> nav::unlisted_uses(const Workspace& workspace, std::string_view uri,
                                                std::uint32_t offset) {
  const Document* document = workspace.document(uri);
  if (!document || !document->path || !may_leave_the_file(workspace, *document, offset)) return std::nullopt;
  const vlog_semantic::workspace::WorkspaceIndex& index = workspace.index();
  const auto definition = document->external.definition_of(document->semantics, offset);
  if (!definition) return std::nullopt;
  Unlisted unlisted;
  std::vector<Def> declarations;
  if (const auto* candidates = std::get_if<vlog_semantic::workspace::Defs>(&*definition)) {
    // A use that may mean any of them.
    const Reference* reference = document->semantics.reference_at(offset);
    if (candidates->size() < 2 || !reference) return std::nullopt;
    unlisted.name = reference->name;
    declarations.assign(candidates->begin(), candidates->end());
  } else {
    // A declaration of a unit that another file declares too, or one whose uses elsewhere may mean another.
    unlisted.name = std::get<const vlog_semantic::Symbol*>(*definition)->name;
    const vlog_semantic::workspace::Defs units = index.units(unlisted.name);
    const auto declares = [&](const Def& def) {
      const base::Path* path = index.path_of(def.file);
      return path && Workspace::is_same_file(*path, *document->path);
    };
    const std::optional<IndexedTarget> target = target_at(workspace, *document, offset);
    if (target && !index.references_are_ambiguous(target->def)) return std::nullopt;  // answered for the project
    if (units.size() > 1 && std::ranges::any_of(units, declares)) {
      declarations.assign(units.begin(), units.end());
    } else if (target) {
      declarations.push_back(target->def);
    } else {
      return std::nullopt;
    }
  }
  for (const Def& def : declarations) {
    if (const base::Path* path = index.path_of(def.file)) unlisted.declarations.push_back({*path, def.lines.line});
  }
  return unlisted;
}

std::vector<Location> nav::locations(const Workspace& workspace, std::vector<Hit> hits, std::string_view name,
                                     const DeclaringFile* declaring) {
  OpenFiles open(workspace);
  return hit_locations(open, hits, name, declaring);
}

namespace {

// The hits of each file, files and ranges in order, empty and repeated ones dropped. Paths compare component by
// component, which costs: the few distinct ones are ranked once, then the hits by rank.
std::vector<std::vector<const nav::Hit*>> by_file(const std::vector<nav::Hit>& hits) {
  std::unordered_map<std::string_view, std::uint32_t> rank_of;  // by the path's bytes
  std::vector<const base::Path*> distinct;
  for (const nav::Hit& hit : hits) {
    if (rank_of.try_emplace(hit.path.bytes(), 0).second) distinct.push_back(&hit.path);
  }
  std::ranges::sort(distinct, [](const base::Path* a, const base::Path* b) { return *a < *b; });
  for (std::uint32_t at = 0, rank = 0; at < distinct.size(); ++at) {
    if (at > 0 && !(*distinct[at - 1] == *distinct[at])) ++rank;
    rank_of[distinct[at]->bytes()] = rank;
  }
  struct Keyed {
    std::uint32_t rank, start, end;
    const nav::Hit* hit;
  };
  std::vector<Keyed> keyed;
  for (const nav::Hit& hit : hits) {
    if (!hit.range.empty()) keyed.push_back({rank_of.at(hit.path.bytes()), hit.range.start, hit.range.end, &hit});
  }
  const auto place = [](const Keyed& hit) { return std::tie(hit.rank, hit.start, hit.end); };
  std::ranges::stable_sort(keyed, {}, place);
  keyed.erase(std::ranges::unique(keyed, {}, place).begin(), keyed.end());
  std::vector<std::vector<const nav::Hit*>> files;
  for (std::size_t at = 0; at < keyed.size(); ++at) {
    if (at == 0 || keyed[at].rank != keyed[at - 1].rank) files.emplace_back();
    files.back().push_back(keyed[at].hit);
  }
  return files;
}

std::vector<Location> hit_locations(OpenFiles& open, const std::vector<nav::Hit>& hits, std::string_view name,
                                    const nav::DeclaringFile* declaring) {
  std::vector<Location> found;
  for (const std::vector<const nav::Hit*>& file : by_file(hits)) {
    const std::optional<std::string> uri = locate::uri_of(file.front()->path);
    if (!uri) continue;
    if (const Document* buffer = open.document_for(file.front()->path)) {
      const Document& document = *buffer;
      for (const nav::Hit* hit : file) {
        found.push_back({*uri, document.line_index.utf16_position(document.text(), hit->range.start),
                         document.line_index.utf16_position(document.text(), hit->range.end)});
      }
      continue;
    }
    const bool from_declaring = declaring && declaring->path == file.front()->path;
    std::string read;
    if (!from_declaring) {
      // Not open, so the disk holds its current text.
      auto text = base::os::read_text(file.front()->path);
      if (!text) continue;
      read = std::move(*text);
    }
    const std::string_view text = from_declaring ? std::string_view(declaring->text) : std::string_view(read);
    const vlog_parser::LineIndex lines(text);
    for (const nav::Hit* hit : file) {
      if (!name.empty() && !hover::spells_exactly(text, hit->range.start, hit->range.end, name)) continue;
      found.push_back({*uri, vlog_semantic::workspace::editor_position(lines, text, hit->range.start),
                       vlog_semantic::workspace::editor_position(lines, text, hit->range.end)});
    }
  }
  return found;
}

}  // namespace

}  // namespace tarvex_server::features
