#include "tarvex_server/protocol/connection.hpp"

#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "tarvex_server/protocol/methods.hpp"

namespace tarvex_server::protocol {

struct IoThreads::Shared {
  std::mutex mutex;
  bool reader_stopped = false;
  IoOutcome outcome;
};

namespace {

using base::fail;
using base::Result;

// Messages are nested at most as deep as the JSON reader allows.
constexpr std::size_t IoStackSize = std::size_t{4} << 20;

// Whether the message is an `initialize` after the first, which the reader turns into its rejection.
bool repeats_initialize(const Message& message, bool& initialize_seen) {
  if (!is_request(message, method::Initialize)) return false;
  return std::exchange(initialize_seen, true);
}

// Ends at the end of the input, at `exit`, or with the error that stopped it.
std::optional<std::string> pass_messages_on(ByteSource& input, Sender<Message>& sender) {
  FrameReader frames(input);
  bool initialize_seen = false;
  while (true) {
    const auto body = frames.next();
    if (!body) return body.error();
    if (!*body) return std::nullopt;
    std::optional<Message> message = read_message(**body);
    if (!message) continue;
    if (repeats_initialize(*message, initialize_seen)) {
      message = repeated_initialize(std::get<Request>(std::move(*message)).id);
    }
    const bool exit = is_notification(*message, method::Exit);
    if (!sender.send(std::move(*message)) || exit) return std::nullopt;
  }
}

// A reader or a writer that runs out of memory ends the server with that error: without it, the channel it closes
// would look like an editor that went away.
constexpr std::string_view OutOfMemory = "out of memory";

// What `pass` returns, or that memory ran out.
template <typename Pass>
std::optional<std::string> short_of_memory_too(Pass&& pass) {
  try {
    return pass();
  } catch (const std::bad_alloc&) {
    return std::string(OutOfMemory);
  }
}

void read_messages(ByteSource& input, Sender<Message>& sender, IoThreads::Shared& shared) {
  std::optional<std::string> error = short_of_memory_too([&] { return pass_messages_on(input, sender); });
  std::lock_guard lock(shared.mutex);
  shared.outcome.read_error = std::move(error);
  shared.reader_stopped = true;
}

std::optional<std::string> write_all(ByteSink& output, Receiver<Message>& receiver) {
  while (std::optional<Message> message = receiver.recv()) {
    const json::PiecedText text = message_text(*message);
    const Result<void> written = write_frame(output, text.pieces());
    if (!written) return written.error();
  }
  return std::nullopt;
}

void write_messages(ByteSink& output, Receiver<Message>& receiver, IoThreads::Shared& shared) {
  std::optional<std::string> error = short_of_memory_too([&] { return write_all(output, receiver); });
  if (!error) return;
  std::lock_guard lock(shared.mutex);
  shared.outcome.write_error = std::move(error);
}

class StdinSource : public ByteSource {
 public:
  Result<std::size_t> read(std::span<char> buffer) override { return base::os::read_stdin(buffer); }
};

class StdoutSink : public ByteSink {
 public:
  Result<void> write(std::string_view bytes) override {
    const auto written = base::os::write_stdout(bytes);
    if (!written) return fail(written.error().description);
    return {};
  }
};

}  // namespace

IoThreads::IoThreads(std::shared_ptr<Shared> shared, base::os::Thread reader, base::os::Thread writer,
                     base::os::Thread disposer)
    : shared_(std::move(shared)),
      reader_(std::move(reader)),
      writer_(std::move(writer)),
      disposer_(std::move(disposer)) {}

IoThreads::IoThreads(IoThreads&&) noexcept = default;

IoThreads::~IoThreads() {
  if (reader_) reader_->detach();
}

IoOutcome IoThreads::join() {
  writer_.reset();
  disposer_.reset();
  std::lock_guard lock(shared_->mutex);
  if (reader_) {
    if (shared_->reader_stopped) {
      reader_.reset();
    } else {
      reader_->detach();
      reader_.reset();
    }
  }
  return shared_->outcome;
}

Result<std::pair<Connection, IoThreads>> start_connection(std::unique_ptr<ByteSource> input,
                                                          std::unique_ptr<ByteSink> output) {
  auto shared = std::make_shared<IoThreads::Shared>();
  auto [incoming, receiver] = rendezvous_channel<Message>();
  auto [sender, outgoing] = rendezvous_channel<Message>();
  auto [disposal, discarded] = unbounded_channel<Message>();

  // Each body takes its channel end out of the closure, so that the end is gone the moment the body returns.
  Result<base::os::Thread> disposer =
      base::os::Thread::start("tarvex-dispose", IoStackSize, [discarded = std::move(discarded)]() mutable {
        Receiver<Message> messages = std::move(discarded);
        while (messages.recv()) {
        }
      });
  Result<base::os::Thread> writer = base::os::Thread::start(
      "tarvex-writer", IoStackSize,
      [output = std::shared_ptr<ByteSink>(std::move(output)), outgoing = std::move(outgoing), shared]() mutable {
        Receiver<Message> messages = std::move(outgoing);
        write_messages(*output, messages, *shared);
      });
  // Their channels close when this returns, and they end by themselves.
  const auto given_up = [&](const std::string& error) {
    if (disposer) disposer->detach();
    if (writer) writer->detach();
    return fail(fmt::format("cannot start the message threads: {}", error));
  };
  if (!disposer) return given_up(disposer.error());
  if (!writer) return given_up(writer.error());
  // Started last: a reader cannot be stopped once it waits for input.
  Result<base::os::Thread> reader = base::os::Thread::start(
      "tarvex-reader", IoStackSize,
      [input = std::shared_ptr<ByteSource>(std::move(input)), incoming = std::move(incoming), shared]() mutable {
        Sender<Message> messages = std::move(incoming);
        read_messages(*input, messages, *shared);
      });
  if (!reader) return given_up(reader.error());
  Connection connection{.sender = std::move(sender), .receiver = std::move(receiver), .disposal = std::move(disposal)};
  return std::pair{std::move(connection),
                   IoThreads(std::move(shared), *std::move(reader), *std::move(writer), *std::move(disposer))};
}

Result<std::pair<Connection, IoThreads>> start_stdio_connection() {
  base::os::survive_failed_writes();
  base::os::use_binary_stdio();
  return start_connection(std::make_unique<StdinSource>(), std::make_unique<StdoutSink>());
}

}  // namespace tarvex_server::protocol
