// A file read a piece of whole lines at a time, for a reader that keeps only some of its lines: the room it reads into
// has the size of a piece, whatever the file's, so that the reading holds no more than a piece beside what its reader
// keeps.
#pragma once

#include <cstddef>
#include <string>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace base {

// Hands the bytes of the regular file `file` to `take`, in order, a piece at a time (see `os::FileReader`). Each piece
// ends with a line feed, but the file's last one when the file does not; it holds `piece_size` bytes at most, unless
// a line longer than that begins it, which then comes whole with what follows it up to the room's end. `take` may
// move the piece's bytes out to keep them; what it leaves in the piece is reused as the room for the next one. It
// gives whether to read on. An empty file gives no piece.
Result<void> read_line_pieces(const Path& file, std::size_t piece_size, FunctionRef<bool(std::string& piece)> take);

}  // namespace base
