#include "tarvex_core/leftover.hpp"

#include <fmt/format.h>

#include "base/os/files.hpp"

namespace tarvex_core {

std::string Leftover::sentence(std::string_view shown) const {
  switch (kind) {
    case Kind::Removed:
      return fmt::format("removed {}, the old text an earlier write left", shown);
    case Kind::Abandoned:
      return fmt::format("removed {}, the new text of an earlier write that ended before its replacement", shown);
    case Kind::Kept:
      return fmt::format("kept {}, which an earlier write left: {}", shown, error);
    case Kind::Unsynced:
      return fmt::format("could not sync {} to the disk ({}): the change may not survive a power loss", shown, error);
    case Kind::Unremoved:
      break;
  }
  return fmt::format("could not remove {}: {}", shown, error);
}

std::optional<Leftover> remove_own(const base::Path& path) {
  const base::Result<void> removed = base::os::remove_file(path);
  // One that is gone, however it went, is no leftover.
  if (removed || !base::os::link_metadata(path)) return std::nullopt;
  return Leftover{.path = path, .error = removed.error()};
}

}  // namespace tarvex_core
