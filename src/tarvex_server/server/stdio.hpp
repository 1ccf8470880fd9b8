// The message layer on standard input and output: a reader thread that turns `Content-Length` frames into
// messages, and a writer thread that frames and writes every message it is given, each flushed on its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

class StdioLayer {
 public:
  StdioLayer();
  StdioLayer(const StdioLayer&) = delete;
  ~StdioLayer();

  // Hands out the two ends once.
  Connection connection();
  // Waits until the writer has written everything it was given, once no sender is left. Then says why the reader
  // stopped when the input was broken: a bad header, a cut frame or a text that is no message.
  base::Result<void> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads one frame's body from the bytes a reader delivers; exposed for tests of the framing.
struct FrameReader {
  virtual ~FrameReader() = default;
  // The next byte, or none at the end of input.
  virtual std::optional<char> next() = 0;
};

enum class FrameEnd { Message, EndOfInput, Broken };

// `problem` says what was broken.
FrameEnd read_frame(FrameReader& input, std::string& body, std::string& problem);
std::string frame(const Message& message);

}  // namespace tarvex_server::server
