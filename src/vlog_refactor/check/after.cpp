#include "vlog_refactor/check/after.hpp"

#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_refactor::check {

const vlog_semantic::Semantics* AfterState::analysis_of(const base::Path& path) const {
  const auto found = by_path.find(path);
  return found == by_path.end() ? nullptr : &analyses[found->second].second;
}

// A layer over the scope's index holds its own lists only where the edited files' digests join them, so the cost
// follows the edits and not the project. Only files the index does not know yet (a module written into a new file)
// cost a copy of the tables and a rebuild of them.
namespace {

void tell_digests(const scope::Scope& scope, std::span<const EditedSource> edited, const AfterState& after) {
  scope::KnownFacts* known = scope.known();
  if (known == nullptr) return;
  for (const auto& [path, first] : after.by_path) {
    if (const vlog_semantic::workspace::FileFacts* facts = after.index.facts_for(path)) {
      known->digested_after(*facts, edited[first].text);
    }
  }
}

}  // namespace

// The digest of each file, edited or not, has gathered its lookups already.
vlog_semantic::workspace::ExternalResolutions AfterState::external_of(const vlog_semantic::Semantics& semantics,
                                                                      const base::Path& path) const {
  if (const auto* digest = index.facts_for(path)) {
    return vlog_semantic::workspace::resolve_external(semantics, index, *digest);
  }
  return vlog_semantic::workspace::resolve_external(semantics, index);
}

AfterState after_index(const scope::Scope& scope, std::span<const EditedSource> edited) {
  AfterState after;
  std::vector<vlog_semantic::workspace::FileFacts> digests;
  bool all_known = true;
  for (const EditedSource& source : edited) {
    auto analyzed = source.tokens ? vlog_semantic::workspace::analyzed_facts(source.path, *source.tokens)
                                  : vlog_semantic::workspace::analyzed_facts(source.path, source.text);
    after.by_path.emplace(source.path, after.analyses.size());
    after.analyses.emplace_back(source.path, std::move(analyzed.model));
    if (after.by_path.at(source.path) != after.analyses.size() - 1) continue;  // the first of a path counts
    all_known = all_known && scope.index().facts_for(source.path);
    digests.push_back(std::move(analyzed.facts));
  }
  if (all_known) {
    after.index = vlog_semantic::workspace::WorkspaceIndex::layered(scope.index(), std::move(digests));
    tell_digests(scope, edited, after);
    return after;
  }
  after.index = scope.index().lookups_copy();
  std::vector<vlog_semantic::workspace::FileFacts> fresh;
  for (auto& facts : digests) {
    if (after.index.facts_for(facts.path)) {
      after.index.update_facts(std::move(facts));
    } else {
      fresh.push_back(std::move(facts));
    }
  }
  if (!fresh.empty()) after.index.absorb(std::move(fresh));
  tell_digests(scope, edited, after);
  return after;
}

std::optional<Print> after_print(const scope::Scope& scope, std::size_t file, const base::Path& path,
                                 const AfterState& after, std::span<const TextRange> excluded) {
  const vlog_semantic::Semantics* semantics = after.analysis_of(path);
  if (!semantics) {
    const auto* cached = scope.cached_analysis(file);
    if (!cached) return std::nullopt;
    semantics = &cached->semantics;
  }
  static const Shifts none;
  return print(*semantics, after.external_of(*semantics, path), after.index, path, none, excluded);
}

}  // namespace vlog_refactor::check
