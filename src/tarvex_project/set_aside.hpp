// The project's files that an index left out (too large, or unreadable), searched for a name as a whole word. An
// edit of a name that such a file may spell would be half an edit, so both servers refuse it, naming the first one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/path.hpp"

namespace tarvex_project {

struct SetAside {
  base::Path path;
  std::string reason;  // why the index left it out, in the words of the program that shows it
};

struct Mention {
  const SetAside* file;
  std::string_view word;
};

// The first file, in the given order, whose bytes hold one of the words with no word character on either side, and
// that word. A file that cannot be read now is passed over.
std::optional<Mention> first_mention(std::span<const SetAside> files, std::span<const std::string_view> words);

}  // namespace tarvex_project
