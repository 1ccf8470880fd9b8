// The message layer: a reader thread that turns frames from the editor into messages, a writer thread that
// frames the server's messages, and a thread that only drops messages the server is done with, so that freeing a
// large one never delays an answer.
//
// The channels hold nothing of their own: the reader waits until its message is taken, and a send to the writer
// returns once the writer has it. A frame whose body is no message (invalid JSON, a value that is no message, an
// `initialize` after the first) is delivered as its rejection, and the reader goes on with the next frame. It stops
// after `exit`, at the end of the input between frames, and where the next frame cannot be found (a bad header, a
// frame cut short); what it read before is still delivered, and the error waits for `IoThreads::join`. After a
// failed write every later send fails.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/os/thread.hpp"
#include "base/result.hpp"
#include "tarvex_server/protocol/channel.hpp"
#include "tarvex_server/protocol/framing.hpp"
#include "tarvex_server/protocol/message.hpp"

namespace tarvex_server::protocol {

struct Connection {
  Sender<Message> sender;      // to the editor
  Receiver<Message> receiver;  // from the editor
  Sender<Message> disposal;    // never waits
};

struct IoOutcome {
  std::optional<std::string> read_error;
  std::optional<std::string> write_error;
};

class IoThreads {
 public:
  struct Shared;

  IoThreads(IoThreads&&) noexcept;
  ~IoThreads();

  // Call once every copy of the connection's senders is gone: waits until the writer has written all it was given
  // and the disposer is done. The reader is waited for only when it has stopped already, since it may be blocked
  // on input that never comes.
  IoOutcome join();

 private:
  friend base::Result<std::pair<Connection, IoThreads>> start_connection(std::unique_ptr<ByteSource>,
                                                                         std::unique_ptr<ByteSink>);

  IoThreads(std::shared_ptr<Shared> shared, base::os::Thread reader, base::os::Thread writer,
            base::os::Thread disposer);

  std::shared_ptr<Shared> shared_;
  std::optional<base::os::Thread> reader_;
  std::optional<base::os::Thread> writer_;
  std::optional<base::os::Thread> disposer_;
};

base::Result<std::pair<Connection, IoThreads>> start_connection(std::unique_ptr<ByteSource> input,
                                                                std::unique_ptr<ByteSink> output);

// On standard input and output, in binary mode; a write to a closed pipe fails instead of ending the process.
base::Result<std::pair<Connection, IoThreads>> start_stdio_connection();

}  // namespace tarvex_server::protocol
