// A refactoring's edits as the editor addresses them: per document, in the editor's positions, with the version of
// an open document, and the files to create first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_server/features/format.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace tarvex_server::features {

// The edits of one file, against the text the editor holds for it.
struct FileChange {
  std::string uri;
  std::optional<std::int32_t> version;  // of an open document whose version fits
  std::vector<format::TextEdit> edits;

  friend bool operator==(const FileChange&, const FileChange&) = default;
};

// Written as `documentChanges` when `versioned`, else as `changes`; `creates` come first when there are any.
struct WorkspaceEdit {
  std::vector<std::string> creates;  // URIs of files to create
  std::vector<FileChange> files;
  bool versioned = false;
};

// The source of `path` among those a refactoring planned on, if it is one of them.
const vlog_refactor::scope::Source* planned_source(std::span<const vlog_refactor::scope::Source> sources,
                                                   const base::Path& path);

std::string could_not_address(const base::Path& path);

// The refactoring planned its edits on `sources`: each file is addressed on that same text, and a file whose
// buffer now holds another text fails the whole edit, as does one that is neither among them nor readable.
base::Result<WorkspaceEdit> encode_edit(const state::Workspace& workspace,
                                        std::span<const vlog_refactor::FileEdits> files,
                                        std::span<const vlog_refactor::scope::Source> sources, bool versioned);

}  // namespace tarvex_server::features
