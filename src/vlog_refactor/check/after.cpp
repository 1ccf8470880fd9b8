#include "vlog_refactor/check/after.hpp"

#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_refactor::check {

const vlog_semantic::Semantics* AfterState::analysis_of(const base::Path& path) const {
  const auto found = by_path.find(path);
  return found == by_path.end() ? nullptr : &analyses[found->second].second;
}

AfterState after_index(const scope::Scope& scope, std::span<const EditedSource> edited) {
  std::vector<vlog_semantic::workspace::FileFacts> facts;
  AfterState after{.index = scope.index()};
  for (const EditedSource& source : edited) {
    auto analyzed = vlog_semantic::workspace::analyzed_facts(source.path, source.text);
    facts.push_back(std::move(analyzed.facts));
    after.by_path.emplace(source.path, after.analyses.size());
    after.analyses.emplace_back(source.path, std::move(analyzed.model));
  }
  if (!facts.empty()) after.index.absorb(std::move(facts));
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
