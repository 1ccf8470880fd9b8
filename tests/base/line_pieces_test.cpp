#include "base/line_pieces.hpp"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace base {
namespace {

struct Read {
  std::vector<std::string> pieces;
  std::size_t largest_room = 0;  // the most room a piece was handed in
};

// Keeps every other piece by taking its bytes, so that the room is both reused and made anew.
Read read_pieces(const std::string& file, std::size_t piece_size, std::size_t stop_after = SIZE_MAX) {
  Read read;
  const Result<void> done = read_line_pieces(Path(file), piece_size, [&](std::string& piece) {
    read.largest_room = std::max(read.largest_room, piece.capacity());
    if (read.pieces.size() % 2 == 0) {
      read.pieces.push_back(std::move(piece));
    } else {
      read.pieces.push_back(piece);
    }
    return read.pieces.size() < stop_after;
  });
  EXPECT_TRUE(done) << file;
  return read;
}

// The pieces are the file's bytes in order, each cut where a line ends (a line cut by the room's end comes whole in
// the next piece), and none holds more than a piece's room but for a line longer than that, which comes whole.
TEST(LinePieces, CutAFileWhereItsLinesEnd) {
  const support::TempDir dir;
  std::string lines;
  for (int n = 0; lines.size() < 300; ++n) lines += std::string(n % 23, 'a' + n % 26) + "\n";
  const std::string longer(100, 'L');
  const struct {
    std::string_view name;
    std::string bytes;
    bool long_line;  // whether a line is longer than a piece
  } cases[] = {
      {"short lines", lines, false},
      {"no final line feed", lines + "end", false},
      {"empty lines", "\n\n\n" + lines + "\n\n", false},
      {"a line longer than a piece", lines + longer + "\n" + lines + longer, true},
      {"only a long line", longer, true},
      {"one line feed", "\n", false},
  };
  constexpr std::size_t PieceSize = 32;
  for (const auto& each : cases) {
    dir.write(std::string(each.name), each.bytes);
    const Read read = read_pieces(dir.absolute(std::string(each.name)), PieceSize);
    std::string joined;
    for (std::size_t at = 0; at < read.pieces.size(); ++at) {
      const std::string& piece = read.pieces[at];
      joined += piece;
      ASSERT_FALSE(piece.empty()) << each.name;
      if (at + 1 < read.pieces.size()) {
        EXPECT_TRUE(piece.ends_with('\n')) << each.name << " piece " << at;
      }
      const bool one_long_line = piece.find('\n') == std::string::npos || piece.find('\n') >= PieceSize;
      if (!one_long_line) {
        EXPECT_LE(piece.size(), PieceSize) << each.name << " piece " << at;
      }
    }
    EXPECT_EQ(joined, each.bytes) << each.name;
    // The room is a piece's, whatever the file's size, unless a line needs more.
    if (!each.long_line) {
      EXPECT_GT(read.pieces.size(), each.bytes.size() / PieceSize) << each.name;
      EXPECT_LE(read.largest_room, PieceSize + 1) << each.name;
    }
  }
}

TEST(LinePieces, StopWhenTheReaderHasEnoughAndNeverOpenAnythingButARegularFile) {
  const support::TempDir dir{{"file", "one\ntwo\nthree\n"}, {"empty", ""}, {"directory/inside", ""}};
  EXPECT_EQ(read_pieces(dir.absolute("file"), 4, 1).pieces, std::vector<std::string>{"one\n"});
  EXPECT_TRUE(read_pieces(dir.absolute("empty"), 4).pieces.empty());
  const auto never = [](std::string&) {
    ADD_FAILURE() << "a piece of what is no regular file";
    return true;
  };
  EXPECT_EQ(read_line_pieces(Path(dir.absolute("directory")), 4, never).error(), os::NotARegularFile);
  EXPECT_EQ(read_line_pieces(Path(dir.absolute("missing")), 4, never).error(), "No such file or directory");
}

}  // namespace
}  // namespace base
