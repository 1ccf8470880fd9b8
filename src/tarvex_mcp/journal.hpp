// The record of a write of several files while it runs, so that a write cut short by the end of the process is
// finished or undone when the server next starts, and the files never stay half renamed.
//
// A write first names its targets in a journal in the root of the first one, then stages every new text in a
// temporary file, then adds the temporary files' names and a closing mark to the journal: from that moment the
// write counts as done. A journal without the mark is undone (its temporary files go); one with it is finished
// (each temporary file still there replaces its target). The journal goes when the write ends either way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/atomic.hpp"

namespace tarvex_mcp::journal {

struct Target {
  base::Path path;                    // canonical
  std::optional<std::uint64_t> hash;  // of the text it holds before the write; none for a file to create
};

class Journal {
 public:
  static base::Result<Journal> begin(std::span<const base::Path> roots, std::span<const Target> targets);

  Journal(Journal&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  // Removes the journal: in this process the write has ended, however it went.
  ~Journal();

  // Every target is staged, in the order given to `begin`.
  base::Result<void> commit(std::span<const tarvex_core::StagedWrite> staged);

  const base::Path& path() const { return path_; }

 private:
  explicit Journal(base::Path path) : path_(std::move(path)) {}

  base::Path path_;
};

// Finishes or undoes the writes whose process has ended. What it did goes to `log`.
void recover(std::span<const base::Path> roots, std::string& log);

}  // namespace tarvex_mcp::journal
