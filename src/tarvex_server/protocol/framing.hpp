// Frames of the editor protocol over a byte stream: `Content-Length: N`, a blank line, then N bytes of JSON.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarvex_server::protocol {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Waits for at least one byte; 0 at the end of the stream.
  virtual base::Result<std::size_t> read(std::span<char> buffer) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // All of the bytes, on their way to the reader when it returns.
  virtual base::Result<void> write(std::string_view bytes) = 0;
};

// Reads may end anywhere, in a header or a body. What is held grows with the bytes that arrived, never with the
// length a header announces.
class FrameReader {
 public:
  explicit FrameReader(ByteSource& source) : source_(source) {}

  // The body of the next frame; none when the stream ends between frames. A bad header, a read error or a stream
  // that ends inside a frame is an error.
  base::Result<std::optional<std::string>, std::string> next();

 private:
  std::string_view unread() const { return std::string_view(buffer_).substr(start_, end_ - start_); }
  // Until at least `size` bytes are unread; false at the end of the stream.
  base::Result<bool, std::string> fill(std::size_t size);
  void make_room();

  ByteSource& source_;
  std::string buffer_;  // its size is the room, [start_, end_) what was received and not yet taken
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// Header names are matched ignoring case; headers other than `Content-Length` are skipped.
base::Result<std::size_t, std::string> content_length(std::string_view header);

std::string frame(std::string_view body);
// The frame of `body` written to `output`. A large body goes out after its header as it stands, not copied behind
// it: a document's diagnostics can take tens of megabytes.
base::Result<void> write_frame(ByteSink& output, std::string_view body);
// The frame of the body that `pieces` make one after another, each large one written as it stands.
base::Result<void> write_frame(ByteSink& output, std::span<const std::string_view> pieces);

}  // namespace tarvex_server::protocol
