// The project as it would be if the edited texts replaced the current ones, without touching the scope.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vlog_refactor/check/print.hpp"

namespace vlog_refactor::check {

struct EditedSource {
  base::Path path;
  std::string text;
  std::optional<vlog_parser::TokenList> tokens;  // of `text`, when a check has lexed it already
};

struct AfterState {
  vlog_semantic::workspace::WorkspaceIndex index;  // a copy of the scope's, with the edits absorbed
  std::vector<std::pair<base::Path, vlog_semantic::Semantics>> analyses;  // of the edited files, in their order
  std::map<base::Path, std::size_t> by_path;                              // the first of each path

  const vlog_semantic::Semantics* analysis_of(const base::Path& path) const;
  // What a model of the file, as the edits leave it, resolves to across files.
  vlog_semantic::workspace::ExternalResolutions external_of(const vlog_semantic::Semantics& semantics,
                                                            const base::Path& path) const;
};

AfterState after_index(const scope::Scope& scope, std::span<const EditedSource> edited);

std::optional<Print> after_print(const scope::Scope& scope, std::size_t file, const base::Path& path,
                                 const AfterState& after, std::span<const TextRange> excluded);

}  // namespace vlog_refactor::check
