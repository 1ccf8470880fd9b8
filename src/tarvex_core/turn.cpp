#include "tarvex_core/turn.hpp"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"

namespace tarvex_core {
namespace {

namespace os = base::os;

// A write of a few files ends within milliseconds, so the first looks come soon; a long one is looked at less often.
constexpr std::chrono::milliseconds FirstPause{1};
constexpr std::chrono::milliseconds LongestPause{50};

base::Path lock_of(const base::Path& directory) { return directory.join(base::Path(std::string(LockName))); }

bool sleep_for(std::chrono::milliseconds pause) {
  std::this_thread::sleep_for(pause);
  return true;
}

// One writer's mark, the same in each of its locks: its process and the moment it began, which no other writer
// shares, then every directory it locks, each after a NUL, which no path holds.
std::string new_mark(std::span<const base::Path> directories) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string mark =
      fmt::format("{} {}", os::process_id(), std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  for (const base::Path& directory : directories) mark += '\0' + directory.bytes();
  return mark;
}

}  // namespace

std::optional<base::Path> lock_directory_of(const base::Path& file) {
  if (const std::optional<base::Path> canonical = os::canonical(file)) return canonical->parent();
  // A file to be made: the directory that will hold it.
  const base::Path parent = file.parent().value_or(base::Path());
  return os::canonical(parent.empty() ? base::Path(".") : parent);
}

Waits::Waits(std::chrono::milliseconds patience, Pause pause)
    : patience_(patience), pause_(pause ? std::move(pause) : Pause(sleep_for)) {}

bool Waits::first_in(const base::Path& directory) {
  const std::lock_guard lock(mutex_);
  return looked_in_.insert(directory).second;
}

bool Waits::given_up_on(const std::string& holder) {
  const std::scoped_lock guard(mutex_);
  return std::ranges::find(given_up_, holder) != given_up_.end();
}

void Waits::give_up_on(const std::string& holder) {
  const std::scoped_lock guard(mutex_);
  if (std::ranges::find(given_up_, holder) == given_up_.end()) given_up_.push_back(holder);
}

bool Waits::first_met(const std::string& holder) {
  const std::scoped_lock guard(mutex_);
  if (std::ranges::find(met_, holder) != met_.end()) return false;
  met_.push_back(holder);
  return true;
}

base::Result<os::LockAttempt> Waits::take(const base::Path& directory, bool create,
                                          const std::function<void()>& began) {
  const base::Path lock = lock_of(directory);
  const auto until = std::chrono::steady_clock::now() + patience_;
  std::chrono::milliseconds pause = FirstPause;
  bool waiting = false;
  for (;;) {
    os::LockAttempt attempt = TRY(os::FileLock::try_take(lock, create));
    if (attempt.state != os::LockState::Held) return attempt;
    // A holder that has not written its mark yet is not known, and is waited for.
    const bool known = !attempt.holder.empty();
    if (known && given_up_on(attempt.holder)) return attempt;
    if (!waiting) {
      waiting = true;
      if (began && (!known || first_met(attempt.holder))) began();
    }
    if (std::chrono::steady_clock::now() >= until || !pause_(pause)) {
      if (known) give_up_on(attempt.holder);
      return attempt;
    }
    pause = std::min(pause * 2, LongestPause);
  }
}

// The lock is taken and let go outside the program's own mutex, which threads writing in other directories share;
// meanwhile those of this directory wait.
base::Result<SharedTurn> Waits::shared_turn(const base::Path& directory) {
  std::unique_lock guard(shared_mutex_);
  Shared& shared = shared_[directory];
  shared.done.wait(guard, [&] { return !shared.busy; });
  if (shared.turn) {
    ++shared.holders;
    return SharedTurn(*this, directory);
  }
  shared.busy = true;
  guard.unlock();
  base::Result<Turn> taken = take_writers_turn(std::span(&directory, 1), *this);
  guard.lock();
  shared.busy = false;
  shared.done.notify_all();
  if (!taken) return base::fail(taken.error());
  shared.turn = std::move(*taken);
  shared.holders = 1;
  return SharedTurn(*this, directory);
}

Leftovers Waits::let_go(const base::Path& directory) {
  std::unique_lock guard(shared_mutex_);
  Shared& shared = shared_[directory];
  if (--shared.holders > 0) return {};
  Turn turn = std::move(*shared.turn);
  shared.turn.reset();
  shared.busy = true;
  guard.unlock();
  Leftovers left = turn.end();
  guard.lock();
  shared.busy = false;
  shared.done.notify_all();
  return left;
}

Leftovers SharedTurn::end() {
  if (!waits_) return {};
  return std::exchange(waits_, nullptr)->let_go(directory_);
}

const os::FileLock& Turn::of(const base::Path& directory) const {
  const base::Path lock = lock_of(directory);
  return *std::ranges::find_if(locks_, [&](const os::FileLock& held) { return held.path() == lock; });
}

Leftovers Turn::end() {
  Leftovers left;
  const auto release = [&](os::FileLock& lock) {
    if (const base::Result<void> released = lock.release(); !released) {
      left.push_back({.path = lock.path(), .error = released.error()});
    }
  };
  for (std::size_t at = 0; at < locks_.size(); ++at) {
    if (at != last_) release(locks_[at]);
  }
  if (last_ < locks_.size()) release(locks_[last_]);
  locks_.clear();
  return left;
}

std::vector<base::Path> locked_with(std::string_view mark) {
  std::vector<base::Path> directories;
  for (std::size_t at = mark.find('\0'); at != std::string_view::npos;) {
    const std::size_t end = mark.find('\0', at + 1);
    directories.emplace_back(std::string(mark.substr(at + 1, end == std::string_view::npos ? end : end - at - 1)));
    at = end;
  }
  return directories;
}

std::string another_is_writing(const base::Path& directory) {
  return fmt::format("another program is writing in {}", directory.display());
}

std::string cannot_lock(const base::Path& directory, const std::string& error) {
  const base::Path lock = lock_of(directory);
  const base::Result<os::Metadata> standing = os::link_metadata(lock);
  std::string why = error;
  if (standing && standing->kind == os::FileKind::Link) {
    why = fmt::format("{} is a symbolic link", lock.display());
  } else if (standing && standing->kind == os::FileKind::Directory) {
    why = fmt::format("{} is a directory", lock.display());
  } else if (standing && standing->kind != os::FileKind::File) {
    why = fmt::format("{} is not a regular file", lock.display());
  }
  return fmt::format("cannot lock {} for the write: {}", directory.display(), why);
}

// In path order, so that two writers that share directories never each hold one the other waits for.
base::Result<Turn> take_writers_turn(std::span<const base::Path> directories, Waits& waits) {
  std::vector<base::Path> sorted(directories.begin(), directories.end());
  std::ranges::sort(sorted);
  sorted.erase(std::ranges::unique(sorted).begin(), sorted.end());
  const std::string mark = new_mark(sorted);
  Turn turn;
  if (!directories.empty()) {
    turn.last_ = static_cast<std::size_t>(std::ranges::find(sorted, directories.front()) - sorted.begin());
  }
  for (const base::Path& directory : sorted) {
    base::Result<os::LockAttempt> attempt = waits.take(directory, true);
    if (!attempt) return base::fail(cannot_lock(directory, attempt.error()));
    if (!attempt->lock) return base::fail(another_is_writing(directory));
    // Without its mark, a lock is still a lock; only the wait of others for it is not known for this writer's.
    static_cast<void>(attempt->lock->mark(mark));
    turn.locks_.push_back(std::move(*attempt->lock));
  }
  return turn;
}

}  // namespace tarvex_core
