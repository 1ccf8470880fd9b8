#include "tarvex_server/features/rename.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "tarvex_core/roots.hpp"
#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/state/sources.hpp"
#include "vlog_refactor/drive/rename.hpp"
#include "vlog_refactor/refusal.hpp"
#include "vlog_refactor/rename/checks.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_server::features::rename {
namespace {

using vlog_semantic::ResolutionKind;
using vlog_semantic::SymbolId;

std::string nothing_here() { return vlog_refactor::rename_words({.kind = vlog_refactor::Refusal::Kind::NoSymbol}); }

// How a rename's sentences name a file: by its path below the workspace folder, as the editor's other answers name
// it, since many folders of a design hold a file of the same name. With several workspace folders, the path starts
// with the folder's name, as two of them may hold the same path.
auto naming(const state::Workspace& workspace) {
  return [&workspace](const base::Path& file) { return tarvex_core::relative_among(workspace.roots, file); };
}

// The refusals of a reference that no declaration of the project answers for.
std::optional<std::string> refusal_of(const vlog_semantic::Reference& reference) {
  switch (reference.resolution.kind) {
    case ResolutionKind::Inherited:
      return vlog_refactor::rename::from_base(reference.name, reference.resolution.base());
    case ResolutionKind::Unresolved:
      return fmt::format("`{}` is not resolved to any declaration, so tarvex cannot tell what renaming it would mean.",
                         reference.name);
    default:
      return std::nullopt;
  }
}

std::string pieces(std::span<const std::pair<state::rename_trace::Rung, std::uint64_t>> counts) {
  std::string out;
  for (std::size_t rung = 0; rung < state::rename_trace::RungCount; ++rung) {
    const auto which = static_cast<state::rename_trace::Rung>(rung);
    std::uint64_t count = 0;
    for (const auto& [seen, n] : counts) {
      if (seen == which) count = n;
    }
    out += fmt::format("{}{}={}", rung == 0 ? "" : " ", state::rename_trace::word_of(which), count);
  }
  return out;
}

}  // namespace

std::optional<vlog_semantic::workspace::FileFacts> Known::facts_for(const base::Path& path, std::string_view text) {
  const auto& entries = workspace_.cache.entries();
  if (entries.empty()) return std::nullopt;
  const auto found = entries.find(path);
  if (found == entries.end() || found->second.hash != base::fnv1a(text)) return std::nullopt;
  return vlog_semantic::workspace::decode(found->second.record.text);
}

base::Result<Prepared> prepare(const state::Workspace& workspace, const state::Document& document,
                               std::uint32_t offset) {
  if (!document.path) return base::fail(std::string("tarvex can only rename inside a saved file."));
  const vlog_semantic::Semantics& semantics = document.semantics;
  if (const auto id = semantics.reference_id_at(offset)) {
    const vlog_semantic::Reference& reference = semantics.references[*id];
    const Prepared answer{reference.range.start, reference.range.end, std::string(reference.name)};
    if (std::optional<std::string> refusal = refusal_of(reference)) return base::fail(std::move(*refusal));
    if (reference.resolution.kind == ResolutionKind::Local) {
      TRY(vlog_refactor::rename::renameable_here(semantics, workspace.index(), reference.resolution.symbol,
                                                 naming(workspace)));
      return Prepared{answer.start, answer.end, std::string(semantics.symbols[reference.resolution.symbol].name)};
    }
    const vlog_semantic::workspace::ExternalTarget* target = document.external.get(*id);
    if (target && target->one()) return answer;
    if (target && target->is_several()) {
      return base::fail(
          vlog_refactor::rename::declared_twice(reference.name, workspace.index(), target->defs, naming(workspace)));
    }
    if (reference.resolution.hierarchical) {
      return base::fail(fmt::format(
          "`{}` is a segment of a hierarchical path tarvex could not resolve to one declaration (a unit the path "
          "passes through is not among the files tarvex indexes, or is declared more than once); rename the "
          "declaration itself.",
          reference.name));
    }
    return base::fail(vlog_refactor::rename_words(
        {.kind = vlog_refactor::Refusal::Kind::DeclaredOutside, .subject = std::string(reference.name)}));
  }
  if (const auto symbol = semantics.symbol_at(offset)) {
    TRY(vlog_refactor::rename::renameable_here(semantics, workspace.index(), *symbol, naming(workspace)));
    const auto& declared = semantics.symbols[*symbol];
    return Prepared{declared.name_range.start, declared.name_range.end, std::string(declared.name)};
  }
  return base::fail(nothing_here());
}

base::Result<void> preflight(const state::Workspace& workspace, const state::Document& document, std::uint32_t offset,
                             std::string_view new_name) {
  TRY(vlog_refactor::rename::check_new_name(new_name));
  const vlog_semantic::Semantics& semantics = document.semantics;
  std::optional<SymbolId> symbol;
  if (const vlog_semantic::Reference* reference = semantics.reference_at(offset)) {
    if (std::optional<std::string> refusal = refusal_of(*reference)) return base::fail(std::move(*refusal));
    if (reference->resolution.kind != ResolutionKind::Local) return {};
    symbol = reference->resolution.symbol;
  } else {
    symbol = semantics.symbol_at(offset);
  }
  if (!symbol || std::to_underlying(*symbol) >= semantics.symbols.size()) return base::fail(nothing_here());
  // The rename reads only the files that may spell the name, which need not hold the other declaration of its
  // unit; the index knows them all, as for prepareRename.
  TRY(vlog_refactor::rename::renameable_here(semantics, workspace.index(), *symbol, naming(workspace)));
  const auto& declared = semantics.symbols[*symbol];
  if (!vlog_refactor::rename::enclosing_unit(semantics, *symbol) && declared.name == new_name) {
    return base::fail(fmt::format("`{}` is the name it already has.", declared.name));
  }
  return {};
}

bool other_files_can_use(const state::Document& document, std::uint32_t offset) {
  const vlog_semantic::Semantics& semantics = document.semantics;
  std::optional<SymbolId> symbol;
  if (const vlog_semantic::Reference* reference = semantics.reference_at(offset)) {
    if (reference->resolution.kind != ResolutionKind::Local) return true;
    symbol = reference->resolution.symbol;
  } else {
    symbol = semantics.symbol_at(offset);
  }
  if (!symbol || std::to_underlying(*symbol) >= semantics.symbols.size()) return false;
  const vlog_semantic::Symbol& declared = semantics.symbols[*symbol];
  // An instantiation elsewhere names ports and parameters: `.clk(clk)`, `#(.Depth(4))`.
  if (vlog_semantic::is_any_of(declared.kind, vlog_semantic::SymbolKind::Port, vlog_semantic::SymbolKind::Param)) {
    return true;
  }
  const auto unit = vlog_refactor::rename::enclosing_unit(semantics, *symbol);
  return unit && (declared.scope == vlog_semantic::RootScope || unit->second == vlog_semantic::SymbolKind::Package);
}

std::string selection_line(const state::rename_trace::SelectionTrace& trace) {
  // fmt rounds a tie to the even digit, as the line wants.
  return fmt::format("select={:.1f}ms selected={} fallback={} rungs{{{}}} indirect{{{}}}", trace.select_ms,
                     trace.selected, trace.fallback, pieces(trace.rungs), pieces(trace.indirect));
}

Renamed rename_at(const state::Workspace& workspace, const state::Document& document, const base::Path& path,
                  std::uint32_t offset, std::string_view new_name) {
  const std::optional<std::string> name = vlog_refactor::rename::rename_name_at(document.semantics, offset);
  state::RenameSources selected;
  if (name) {
    selected = state::rename_sources_traced(workspace, path, *name, new_name);
  } else {
    selected.sources = state::sources(workspace);
    selected.trace.fallback = true;
    selected.trace.selected = selected.sources.size();
  }
  std::vector<vlog_refactor::scope::Source> sources = ports::refactor_sources(std::move(selected.sources));
  Known known(workspace);
  vlog_refactor::drive::RenameRequest request{.sources = sources,
                                              .path = path,
                                              .offset = offset,
                                              .new_name = new_name,
                                              .known = &known,
                                              .naming = naming(workspace)};
  if (name) request.unread_macros = vlog_refactor::drive::UnreadMacros{&workspace.index(), *name};
  vlog_refactor::trace::RenameTrace trace;
  base::Result<vlog_refactor::RefactorEdit> edit = vlog_refactor::drive::rename(request, trace);
  return Renamed{.edit = std::move(edit),
                 .sources = std::move(sources),
                 .selection = std::move(selected.trace),
                 .trace = std::move(trace)};
}

}  // namespace tarvex_server::features::rename
