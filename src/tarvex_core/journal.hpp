// A write of several files that ends with all of them new or all of them old, also when a replacement fails or the
// process ends in the middle of it.
//
// A write first names its targets in a journal in the root of the first one, then stages every new text in a
// temporary file, then adds the temporary files' names and a closing mark to the journal: from that moment the
// write counts as done, and the targets are replaced one by one. When a replacement fails, the old texts of those
// already replaced are staged in turn, named in the journal after a mark that turns the write back, and put back.
// The journal goes when the write ends either way.
//
// A program that reads a root first recovers the journals of processes that have ended: one without the closing
// mark is undone (its temporary files go), one with it is finished (each temporary file still there replaces its
// target), and one turned back is put back (each target that still holds its new text gets its old one again).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/atomic.hpp"

namespace tarvex_core::journal {

struct Write {
  base::Path target;                       // canonical, under a root
  std::optional<std::string_view> before;  // the text it holds now; none for a file to create
  std::string_view after;
};

// Why a write stopped, and what it left.
struct Failure {
  base::Path failed;  // the file, or the journal, whose step failed
  std::string error;
  std::size_t replaced = 0;  // targets replaced before the failure, in the order given
  // Those of them that could not be put back, each with why; every other target holds its old text.
  std::vector<std::pair<base::Path, std::string>> kept;
};

// Moves a staged text over its target; `StagedWrite::commit` unless a test stands in for the system.
using Replace = base::FunctionRef<base::Result<void>(StagedWrite&)>;

base::Result<void, Failure> write_all(std::span<const base::Path> roots, std::span<const Write> writes);
base::Result<void, Failure> write_all(std::span<const base::Path> roots, std::span<const Write> writes,
                                      Replace replace);

// Finishes, undoes or puts back the writes under `roots` whose process has ended, before anything reads them.
// Returns one sentence for each thing it did, paths root-relative, for the program to tell in its own way.
std::vector<std::string> recover(std::span<const base::Path> roots);

}  // namespace tarvex_core::journal
