// Writers of a file take turns at one lock, whatever folder each started in: the lock file `.tarvex-write.lock` in
// the directory that holds the file. A writer takes the lock of the directory of each of its targets, and a write
// of several files that of its journal's directory too, in path order, before it looks at its targets, and holds
// them until its write has ended. The lock is the writer's life: a journal beside a lock that nobody holds was left
// by a writer that has ended.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/os/lock.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/leftover.hpp"

namespace tarvex_core {

class Waits;
class SharedTurn;

// The locks a writer holds, each with its mark.
class Turn {
 public:
  Turn() = default;
  Turn(Turn&&) = default;
  Turn& operator=(Turn&&) = default;
  ~Turn() { static_cast<void>(end()); }

  // The lock of `directory`, one of those the turn was taken for.
  const base::os::FileLock& of(const base::Path& directory) const;
  // Lets go of every lock now, which its end does too, that of the first directory it was taken for last; the lock
  // files that could not be removed.
  Leftovers end();

 private:
  friend base::Result<Turn> take_writers_turn(std::span<const base::Path> directories, Waits& waits);
  std::vector<base::os::FileLock> locks_;
  std::size_t last_ = 0;  // which of them goes last
};

inline constexpr std::string_view LockName = ".tarvex-write.lock";

// How long a program waits for another's write to end. Then a writer refuses, and a reader reads anyway.
inline constexpr std::chrono::milliseconds Patience{5000};

// The directory whose lock a writer of `file` takes: the one that holds it, or would hold it, its links resolved;
// none when there is no such directory.
std::optional<base::Path> lock_directory_of(const base::Path& file);

// The waits of one program for the writes of others. It waits for each writer once, at most its patience: a writer
// it gave up on is met held at once ever after, at any of its locks, so the waits of a program that looks at many
// files do not add up. A writer is known by the mark it writes in each lock it holds. Safe to share between threads.
class Waits {
 public:
  // How a program spends a pause of a wait; `false` ends the wait there. Without one it sleeps.
  using Pause = std::function<bool(std::chrono::milliseconds)>;
  explicit Waits(std::chrono::milliseconds patience = Patience, Pause pause = {});

  // The lock of the writers of `directory`: `Held` when the wait ran out, or at once when its holder was waited for
  // before; without `create`, `Missing` when no lock file is there. `began` is told when a wait for a writer not
  // met before begins: once a writer, also when it meets the writer's other locks as it lets them go.
  base::Result<base::os::LockAttempt> take(const base::Path& directory, bool create,
                                           const std::function<void()>& began = {});

  std::chrono::milliseconds patience() const { return patience_; }

  // Whether the run asks of `directory` for the first time: the staged texts that earlier writes left in a folder
  // are looked for once, however many of its files the run writes.
  bool first_in(const base::Path& directory);

  // The program's turn in `directory`, which its threads that write files there at once share: it is taken when the
  // first of them begins and let go when the last ends, so that they neither wait on each other nor make and remove
  // the lock file for each file. Another program meets one writer there, as it would meet one thread.
  base::Result<SharedTurn> shared_turn(const base::Path& directory);

 private:
  friend class SharedTurn;
  struct Shared {
    std::optional<Turn> turn;
    std::size_t holders = 0;
    bool busy = false;  // while a thread takes or lets go of the lock, which the others of the program wait for
    std::condition_variable done;  // with being busy, for those of this directory alone
  };
  // Lets go of one thread's share; the lock files that could not be removed when it was the last.
  Leftovers let_go(const base::Path& directory);

  bool given_up_on(const std::string& holder);
  void give_up_on(const std::string& holder);
  // Whether the holder is met for the first time, which it notes.
  bool first_met(const std::string& holder);

  std::chrono::milliseconds patience_;
  Pause pause_;
  std::mutex mutex_;
  std::vector<std::string> given_up_;  // marks of the writers waited for to the end
  std::vector<std::string> met_;       // marks of the writers waited for at all
  std::set<base::Path> looked_in_;
  std::mutex shared_mutex_;
  std::map<base::Path, Shared> shared_;
};

// One thread's share of a program's turn in a directory (`Waits::shared_turn`).
class SharedTurn {
 public:
  SharedTurn(SharedTurn&& other) noexcept
      : waits_(std::exchange(other.waits_, nullptr)), directory_(std::move(other.directory_)) {}
  SharedTurn(const SharedTurn&) = delete;
  ~SharedTurn() { static_cast<void>(end()); }

  // Lets go of this share now; the lock files that could not be removed, when it was the last.
  Leftovers end();

 private:
  friend class Waits;
  SharedTurn(Waits& waits, base::Path directory) : waits_(&waits), directory_(std::move(directory)) {}

  Waits* waits_;
  base::Path directory_;
};

// The turn of a writer in `directories` (in any order, repeats allowed). The lock of the first of them is let go
// last, so that a writer killed as it lets go leaves that one standing with the rest: the journal's directory,
// which every later start looks at, and whose lock's mark names the others to let go. The error is a sentence that
// names the directory, or its lock file when that is what stands in the way.
base::Result<Turn> take_writers_turn(std::span<const base::Path> directories, Waits& waits);

// The directories that the writer of `mark` locks, so that the locks a writer's end left are found from any of them.
std::vector<base::Path> locked_with(std::string_view mark);

std::string another_is_writing(const base::Path& directory);

// Why the lock of `directory` could not be taken, the system's `error` when nothing stands at its name that tells.
std::string cannot_lock(const base::Path& directory, const std::string& error);

}  // namespace tarvex_core
