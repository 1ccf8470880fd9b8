// What a run leaves to the end of the process.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvex {

// Keeps the values until the process ends, when the system takes back all of its memory at once. Freed block by block,
// the findings, line tables, words and paths of thousands of files held up the exit for longer than the report took to
// print. They stay reachable, so a leak checker counts them as kept, not lost. For the thread that runs the command.
template <class... Values>
void keep_until_exit(Values&&... values) {
  static auto* const kept = new std::vector<std::shared_ptr<const void>>;
  (kept->push_back(std::make_shared<const std::decay_t<Values>>(std::forward<Values>(values))), ...);
}

}  // namespace tarvex
