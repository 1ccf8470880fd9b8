// The project's files that an index left out (too large, or unreadable), searched for a name as a whole word. An
// edit of a name that such a file may spell would be half an edit, so both servers refuse it, naming the first one.
#pragma once

#include <cstdint>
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
  std::optional<std::string> unread;  // why the file could not be read now, when that is what made it count
};

// What a file that cannot be read now counts as.
enum class Unread : std::uint8_t {
  PassedOver,  // it spells none of the words
  Mentions,    // it may spell any of them: a mention of the first word, with `unread` set
};

// The first file, in the given order, whose bytes hold one of the words with no word character on either side, and
// that word.
std::optional<Mention> first_mention(std::span<const SetAside> files, std::span<const std::string_view> words,
                                     Unread unread = Unread::PassedOver);

}  // namespace tarvex_project
