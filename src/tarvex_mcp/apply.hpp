// Writes of the edit tools: whole new texts of a set of files, written only when every file is still inside a
// root, writable and byte for byte what the tool read, and then all of them or none.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/journal.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace tarvex_mcp::apply {

struct Change {
  base::Path path;     // absolute, as the tool knows it
  std::string before;  // the text read; empty for a new file
  std::string after;
  bool create = false;  // the file must not exist yet
};

// A text as the tool read it; the refactoring engines take the same.
using Read = vlog_refactor::scope::Source;

struct Plan {
  std::vector<Change> changes;                   // in the order of the refactoring's files
  std::vector<vlog_refactor::Warning> warnings;  // the refactoring's

  // The refactoring's edits applied to the texts it was computed on; refused when an edit does not fit them.
  static base::Result<Plan> from_refactor(std::span<const Read> read, vlog_refactor::RefactorEdit edit);
};

// Root-relative paths, each list sorted.
struct Written {
  std::vector<std::string> changed;
  std::vector<std::string> created;
  std::vector<std::string> unchanged;
  // A sentence for each file of the write's own that it could not remove, for the answer's warnings.
  std::vector<std::string> leftovers;
};

// When replacing one file fails, those replaced before it get their old texts again.
// It waits for another writer of the same files as `waits` says.
base::Result<Written> run(std::span<const base::Path> roots, tarvex_core::Waits& waits,
                          std::span<const Change> changes);
// The same with `replace` in place of the system's move of each staged text over its file.
base::Result<Written> run(std::span<const base::Path> roots, tarvex_core::Waits& waits, std::span<const Change> changes,
                          tarvex_core::journal::Replace replace);

}  // namespace tarvex_mcp::apply
