#include "vlog_refactor/check/after.hpp"

#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_refactor::check {

const vlog_semantic::Semantics* AfterState::analysis_of(const base::Path& path) const {
  const auto found = by_path.find(path);
  return found == by_path.end() ? nullptr : &analyses[found->second].second;
}

// The copy shares the digests of the scope's index and leaves its resolved references behind (a caller's own
// index has them), and a digest that replaces one of a known path touches only
// that file's entries, so the cost follows the edits and not the project. Only files the index does not know yet
// (a module written into a new file) cost a rebuild of the tables.
AfterState after_index(const scope::Scope& scope, std::span<const EditedSource> edited) {
  std::vector<vlog_semantic::workspace::FileFacts> fresh;
  AfterState after{.index = scope.index().lookups_copy()};
  for (const EditedSource& source : edited) {
    auto analyzed = source.tokens ? vlog_semantic::workspace::analyzed_facts(source.path, *source.tokens)
                                  : vlog_semantic::workspace::analyzed_facts(source.path, source.text);
    after.by_path.emplace(source.path, after.analyses.size());
    after.analyses.emplace_back(source.path, std::move(analyzed.model));
    if (after.by_path.at(source.path) != after.analyses.size() - 1) continue;  // the first of a path counts
    if (after.index.facts_for(source.path)) {
      after.index.update_facts(std::move(analyzed.facts));
    } else {
      fresh.push_back(std::move(analyzed.facts));
    }
  }
  if (!fresh.empty()) after.index.absorb(std::move(fresh));
  return after;
}

std::optional<Print> after_print(const scope::Scope& scope, std::size_t file, const base::Path& path,
                                 const AfterState& after, std::span<const TextRange> excluded) {
  const Shifts none;
  if (const auto* semantics = after.analysis_of(path)) {
    const auto external = vlog_semantic::workspace::resolve_external(*semantics, after.index);
    return print(*semantics, external, after.index, path, none, excluded);
  }
  if (const auto* cached = scope.cached_analysis(file)) {
    const auto external = vlog_semantic::workspace::resolve_external(cached->semantics, after.index);
    return print(cached->semantics, external, after.index, path, none, excluded);
  }
  return std::nullopt;
}

}  // namespace vlog_refactor::check
