// Writers of a directory take turns: a write holds the lock file `.tarvex-write.lock` in the directory of its
// journal from the moment it looks at its targets until its journal is gone. The lock is the writer's life: a
// journal beside a lock that nobody holds was left by a writer that has ended.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "base/os/lock.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace tarvex_core {

inline constexpr std::string_view LockName = ".tarvex-write.lock";

// How long a program waits for another's write to end. Then a writer refuses, and a reader reads anyway.
inline constexpr std::chrono::milliseconds Patience{5000};

// The lock of the writers of `directory`, waiting up to `patience` while another holds it. `Held` when the wait
// ran out; without `create`, `Missing` when no lock file is there.
base::Result<base::os::LockAttempt> take_turn(const base::Path& directory, bool create,
                                              std::chrono::milliseconds patience = Patience);

// The turn of a program that writes, which it takes before it looks at its targets. The error is a sentence that
// names the directory.
base::Result<base::os::FileLock> take_writers_turn(const base::Path& directory,
                                                   std::chrono::milliseconds patience = Patience);

// The turns that a program which replaces one file takes around its check and its replacement: of every directory
// above the file where a lock file stands, so that it waits for a write of several files in progress there.
base::Result<std::vector<base::os::FileLock>> take_turns_above(const base::Path& file,
                                                               std::chrono::milliseconds patience = Patience);

std::string another_is_writing(const base::Path& directory);

}  // namespace tarvex_core
