#include "tarvex_core/turn.hpp"

#include <thread>

#include <fmt/format.h>

namespace tarvex_core {
namespace {

namespace os = base::os;

// A write of a few files ends within milliseconds, so the first looks come soon; a long one is looked at less often.
constexpr std::chrono::milliseconds FirstPause{1};
constexpr std::chrono::milliseconds LongestPause{50};

}  // namespace

base::Result<os::LockAttempt> take_turn(const base::Path& directory, bool create, std::chrono::milliseconds patience) {
  const base::Path lock = directory.join(base::Path(std::string(LockName)));
  const auto until = std::chrono::steady_clock::now() + patience;
  std::chrono::milliseconds pause = FirstPause;
  for (;;) {
    os::LockAttempt attempt = TRY(os::FileLock::try_take(lock, create));
    if (attempt.state != os::LockState::Held || std::chrono::steady_clock::now() >= until) return attempt;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, LongestPause);
  }
}

std::string another_is_writing(const base::Path& directory) {
  return fmt::format("another program is writing in {}", directory.display());
}

base::Result<os::FileLock> take_writers_turn(const base::Path& directory, std::chrono::milliseconds patience) {
  base::Result<os::LockAttempt> attempt = take_turn(directory, true, patience);
  if (!attempt)
    return base::fail(fmt::format("cannot lock {} for the write: {}", directory.display(), attempt.error()));
  if (!attempt->lock) return base::fail(another_is_writing(directory));
  return std::move(*attempt->lock);
}

base::Result<std::vector<os::FileLock>> take_turns_above(const base::Path& file, std::chrono::milliseconds patience) {
  std::vector<os::FileLock> turns;
  for (std::optional<base::Path> directory = file.parent(); directory && !directory->empty();
       directory = directory->parent()) {
    os::LockAttempt attempt = TRY(take_turn(*directory, false, patience));
    if (attempt.state == os::LockState::Held) return base::fail(another_is_writing(*directory));
    if (attempt.lock) turns.push_back(std::move(*attempt.lock));
  }
  return turns;
}

}  // namespace tarvex_core
