// The resolved uses of declarations across a project, and the files in which a bare mention of a declared name may
// still refer to it. The agent's server asks both with the texts of the whole project.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "vlog_refactor/refusal.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::references {

using vlog_parser::TextRange;

struct Target {
  base::Path path;
  std::uint32_t offset = 0;  // inside a declared name
};

// The uses of one declaration, ordered by path and range, or why there is no list.
using Uses = std::variant<std::vector<std::pair<base::Path, TextRange>>, Refusal>;

// A refusal names files by `naming`.
std::vector<Uses> find_references_batch_with(std::span<const scope::Source> texts, std::span<const Target> targets,
                                             scope::KnownFacts* known, scope::Naming naming = {});
Uses collect_one(scope::Scope& scope, const base::Path& path, std::uint32_t offset);

}  // namespace vlog_refactor::references

namespace vlog_refactor::rename::home {

struct HomeQuery {
  base::Path path;                    // of the declaring file
  std::optional<std::string> module;  // the module around the declaration
};

// The union of the homes of all queries in the order of the texts, or none when no bound can be given.
std::optional<std::vector<base::Path>> home_sets_for(std::span<const scope::Source> texts,
                                                     std::span<const HomeQuery> queries,
                                                     std::span<const base::Path> extra);

}  // namespace vlog_refactor::rename::home
