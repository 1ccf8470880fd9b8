// A file that a write made for its own use and could not remove once it was done with it: the old text that an
// exchange took out of its target's place, a journal, or a lock file. The write stands, and the file does no harm
// where it is, but it is in the user's folder, so the user is told; and of each staged text that an earlier write
// left in a folder the write replaced files in, removed or kept; and of a folder that the write could not sync once
// its files were replaced, whose change may then not survive a power loss.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"

namespace tarvex_core {

struct Leftover {
  enum class Kind {
    Unremoved,  // a file of the write's own that could not be removed
    Removed,    // an earlier write's old text, removed now
    Abandoned,  // the new text of an earlier write that ended before its exchange, removed now
    Kept,       // a staged text of an earlier write that may hold what another program saved, which stays
    Unsynced,   // a folder whose names could not be brought to the disk after the write replaced its files
  };
  base::Path path;
  std::string error;  // why it could not be removed or synced, or why it is kept
  Kind kind = Kind::Unremoved;

  // `shown` is the path as the program shows it.
  std::string sentence(std::string_view shown) const;
};

using Leftovers = std::vector<Leftover>;

// Removes a file of the write's own: none when it is gone, else what stays.
std::optional<Leftover> remove_own(const base::Path& path);

}  // namespace tarvex_core
