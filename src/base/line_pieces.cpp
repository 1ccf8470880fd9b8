#include "base/line_pieces.hpp"

#include <algorithm>
#include <cstring>

#include "base/os/files.hpp"
#include "base/os/process.hpp"

namespace base {
namespace {

// Room of `size` bytes that the read fills before anything looks at it, what it held kept: clearing it first would
// touch every byte of the piece once more. The read is the first touch of each page of new room, so large pages spare
// most of those faults.
void make_room(std::string& room, std::size_t size) {
  const bool fresh = room.capacity() < size;
  room.resize_and_overwrite(size, [](char*, std::size_t bytes) { return bytes; });
  if (fresh) os::prefer_large_pages(room.data(), room.size());
}

}  // namespace

Result<void> read_line_pieces(const Path& file, std::size_t piece_size, FunctionRef<bool(std::string& piece)> take) {
  os::FileReader reader = TRY(os::FileReader::open_regular(file));
  piece_size = std::max<std::size_t>(piece_size, 1);
  // A file smaller than a piece gets room for itself and the read that finds its end, no more.
  const Result<os::Metadata> found = os::metadata(file);
  std::size_t room_size =
      found ? static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, found->size + 1)) : piece_size;
  std::string room, rest;
  bool at_end = false;
  while (!at_end) {
    // The room holds the line the last piece cut, then as much of the file as fits.
    make_room(room, std::max(room_size, rest.size() + 1));
    room_size = piece_size;
    std::memcpy(room.data(), rest.data(), rest.size());
    std::size_t filled = rest.size();
    std::size_t cut = std::string::npos;
    // A line longer than the room grows it until the line ends.
    while (true) {
      const std::size_t wanted = room.size() - filled;
      const std::size_t count = TRY(reader.read(room.data() + filled, wanted));
      const std::size_t searched_from = filled;
      filled += count;
      at_end = count < wanted;
      const std::size_t feed = std::string_view(room).substr(searched_from, count).rfind('\n');
      if (feed != std::string_view::npos) cut = searched_from + feed + 1;
      if (cut != std::string::npos || at_end) break;
      make_room(room, room.size() * 2);
    }
    if (at_end) cut = filled;
    rest.assign(room, cut, filled - cut);
    room.resize(cut);
    if (room.empty()) break;
    if (!take(room)) break;
  }
  return {};
}

}  // namespace base
