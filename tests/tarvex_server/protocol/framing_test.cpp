#include "tarvex_server/protocol/framing.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tarvex_server/protocol/streams.hpp"

namespace tarvex_server::protocol {
namespace {

using Frames = std::vector<std::string>;

struct Read {
  Frames frames;
  std::optional<std::string> error;
};

Read read_all(std::string input, std::vector<std::size_t> pieces = {}) {
  ChunkedSource source(std::move(input), std::move(pieces));
  FrameReader reader(source);
  Read read;
  while (true) {
    auto body = reader.next();
    if (!body) {
      read.error = body.error();
      return read;
    }
    if (!*body) return read;
    read.frames.push_back(**body);
  }
}

TEST(Framing, ReadsFramesCutAtEveryByte) {
  const std::string input = frame(R"({"a":"é"})") + "content-LENGTH: 2\r\nContent-Type: x\r\n\r\n{}" + frame("");
  const Frames expected = {R"({"a":"é"})", "{}", ""};
  for (std::size_t cut = 1; cut <= input.size(); ++cut) {
    const Read read = read_all(input, {cut});
    EXPECT_EQ(read.frames, expected) << "cut at " << cut;
    EXPECT_EQ(read.error, std::nullopt) << "cut at " << cut;
  }
  const Read bytewise = read_all(input, std::vector<std::size_t>(input.size(), 1));
  EXPECT_EQ(bytewise.frames, expected);
  EXPECT_EQ(bytewise.error, std::nullopt);
}

// A frame cut short anywhere is an error, never a frame and never a clean end; whole frames before it are read.
TEST(Framing, AnInputEndingInsideAFrameIsAnError) {
  const std::string first = frame("[1]");
  const std::string second = frame(R"({"k":2})");
  for (std::size_t size = 1; size < second.size(); ++size) {
    const Read read = read_all(first + second.substr(0, size));
    EXPECT_EQ(read.frames, Frames{"[1]"}) << size;
    EXPECT_TRUE(read.error) << size;
  }
}

TEST(Framing, RefusesBadHeaders) {
  const std::string_view headers[] = {
      "Content-Type: x\r\n\r\n",
      "Content-Length 2\r\n\r\n{}",
      "Content-Length: -2\r\n\r\n{}",
      "Content-Length: 2x\r\n\r\n{}",
      "Content-Length:\r\n\r\n",
      "Content-Length: 99999999999999999999\r\n\r\n",
      "\r\n\r\n",
  };
  for (const std::string_view header : headers) {
    const Read read = read_all(std::string(header));
    EXPECT_TRUE(read.frames.empty()) << header;
    EXPECT_TRUE(read.error) << header;
  }
  EXPECT_EQ(content_length(" Content-Length :\t12 \r\nX: y"), 12);
}

// A huge announced length costs nothing until the bytes come.
TEST(Framing, HoldsOnlyWhatArrived) {
  ChunkedSource source("Content-Length: 4000000000\r\n\r\n{", {});
  FrameReader reader(source);
  EXPECT_FALSE(reader.next());
  EXPECT_LT(source.largest_read(), std::size_t{1} << 20);
}

TEST(Framing, ReadsALargeFrameInSmallPieces) {
  const std::string body(3'000'000, 'x');
  const Read read = read_all(frame(body) + frame("[]"), std::vector<std::size_t>(2000, 1500));
  ASSERT_EQ(read.frames.size(), 2);
  EXPECT_EQ(read.frames[0], body);
  EXPECT_EQ(read.frames[1], "[]");
}

// Small bodies and large ones, written behind their headers or after them, read back as they were; a sink that
// fails says so.
TEST(Framing, WritesFramesOfEverySizeThatReadBack) {
  const std::vector<std::string> bodies = {
      "", "[]", std::string(65535, 'a'), std::string(65536, 'b'), std::string(1'000'001, 'c'), "{}"};
  const auto written = std::make_shared<Written>();
  MemorySink sink(written);
  for (const std::string& body : bodies) ASSERT_TRUE(write_frame(sink, body));
  const Read read = read_all(written->text());
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.frames, bodies);

  written->failing = true;
  EXPECT_FALSE(write_frame(sink, "[]"));
  EXPECT_FALSE(write_frame(sink, std::string(100'000, 'd')));
}

// A body in pieces, small ones copied together and large ones written as they stand, reads back as the one body
// they make, with its length counted over all of them.
TEST(Framing, WritesABodyInPiecesAsOneFrame) {
  const std::string large(70'000, 'L');
  const std::vector<std::vector<std::string_view>> bodies = {
      {}, {"{"}, {"{\"a\":", "1", "}"}, {large}, {"[", large, ",", large, "]"}, {large, "]"}, {"[", large},
  };
  const auto written = std::make_shared<Written>();
  MemorySink sink(written);
  std::vector<std::string> expected;
  for (const std::vector<std::string_view>& pieces : bodies) {
    ASSERT_TRUE(write_frame(sink, pieces));
    expected.emplace_back();
    for (const std::string_view piece : pieces) expected.back() += piece;
  }
  const Read read = read_all(written->text());
  EXPECT_FALSE(read.error);
  EXPECT_EQ(read.frames, expected);

  written->failing = true;
  EXPECT_FALSE(write_frame(sink, std::vector<std::string_view>{"[", large, "]"}));
}

}  // namespace
}  // namespace tarvex_server::protocol
