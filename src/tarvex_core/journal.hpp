// A write of several files that ends with all of them new or all of them old, also when a replacement fails or the
// process ends in the middle of it.
//
// A write first names its targets in a journal in the root of the first one, then stages every new text in a
// temporary file, then adds the temporary files' names and a closing mark to the journal: from that moment the
// write counts as done, and the targets are replaced one by one. When a replacement fails, the old texts of those
// already replaced are staged in turn, named in the journal after a mark that turns the write back, and put back.
// The journal goes when the write ends either way.
//
// The staged texts, the journal and the directories that name them are on the disk before the first replacement,
// and the targets' directories after the last, so that a power cut leaves a journal that tells the truth.
//
// The writer holds the lock of the journal's directory and those of its targets' directories (turn.hpp) from before
// it looks at its targets until the journal is gone, and it replaces each target by exchange and looks at what came
// out (`StagedWrite::expect`): a target that changed since it was read fails the write, which is turned back.
//
// A program that reads files first recovers the journals of writers that have ended, in each file's directory and
// every one above it: one without the closing mark is undone (its temporary files go), one with it is finished (each
// temporary file still there replaces its target), and one turned back is put back (each target that still holds its
// new text gets its old one again). It does so holding the lock of the journal's directory; a journal whose lock is
// held belongs to a writer that runs, and is waited for, once (`Waits`).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/os/files.hpp"
#include "base/os/lock.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/atomic.hpp"
#include "tarvex_core/turn.hpp"

namespace tarvex_core::journal {

struct Write {
  base::Path target;                       // canonical, under a root
  std::optional<std::string_view> before;  // the text it holds now; none for a file to create
  std::string_view after;
  // Its metadata from the look that found it holding `before`, under the turn; none to compare its bytes again.
  std::optional<base::os::Metadata> looked;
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

// The directory whose turn a write takes, and where its journal stands: the root of its first target.
std::optional<base::Path> directory_for(std::span<const base::Path> roots, const base::Path& first);

// `turn` is the lock held for the journal's directory, and the caller holds those of the targets' directories. A
// write that succeeds tells the files of its own it could not remove: the old texts that exchanges took out, and the
// journal; and the old texts of earlier writes of its targets that it removed (`remove_old_texts`).
base::Result<Leftovers, Failure> write_all(const base::os::FileLock& turn, std::span<const Write> writes);
base::Result<Leftovers, Failure> write_all(const base::os::FileLock& turn, std::span<const Write> writes,
                                           Replace replace);

// Whether a directory entry's name is a journal's or the lock file's.
bool names_a_write(std::string_view name);

// Looks for the writes of other programs before this one reads files, each directory once. Paths in what it says
// are relative to the first of `roots` that holds them, else to the directory of the journal.
class Recovery {
 public:
  // `waiting` is told each directory whose writer it begins to wait for, as the wait may be long enough to notice.
  using Waiting = std::function<void(const base::Path& directory)>;
  Recovery(std::vector<base::Path> roots, Waits& waits, Waiting waiting = {});

  // The directory and every one above it that was not looked at yet; one look at each for a lock file, and only
  // where there is one, a listing. `directory` is canonical.
  void above(const base::Path& directory);
  // A directory of which the caller has the names, as a listing of it gave them.
  void listed(const base::Path& directory, std::span<const std::string> names);

  // One sentence for each thing it did, and for each writer it stopped waiting for.
  std::vector<std::string> take_said() { return std::exchange(said_, {}); }
  // How many directories with a write it met, so that files may have changed since the caller listed them.
  std::size_t writes_met() const { return met_; }

 private:
  void examine(const base::Path& directory, bool lock_file, std::vector<std::string> journals, bool listed);
  void let_go_of_the_rest(const base::Path& directory, std::string_view mark);

  std::vector<base::Path> roots_;
  Waits& waits_;
  Waiting waiting_;
  std::unordered_set<base::Path> seen_;
  std::vector<std::string> said_;
  std::size_t met_ = 0;
};

// Finishes, undoes or puts back the writes in `roots` and above them whose process has ended, before anything reads
// them, and waits for one in progress. Returns one sentence for each thing it did, paths root-relative, for the
// program to tell in its own way.
std::vector<std::string> recover(std::span<const base::Path> roots, Waits& waits, Recovery::Waiting waiting = {});
// The same for a program that meets no other writer later: with waits of its own.
std::vector<std::string> recover(std::span<const base::Path> roots);

}  // namespace tarvex_core::journal
