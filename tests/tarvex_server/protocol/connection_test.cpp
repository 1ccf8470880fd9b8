#include "tarvex_server/protocol/connection.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "tarvex_server/protocol/forward.hpp"
#include "tests/tarvex_server/protocol/streams.hpp"

namespace tarvex_server::protocol {
namespace {

std::string request_frame(int id, std::string_view method) {
  return frame(fmt::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}"}})", id, method));
}
std::string notification_frame(std::string_view method) {
  return frame(fmt::format(R"({{"jsonrpc":"2.0","method":"{}"}})", method));
}

struct Session {
  std::vector<Message> received;
  IoOutcome outcome;
  std::string written;
};

// Takes every message the reader delivers, answers each request and each rejection, then ends the connection.
Session serve(std::string input) {
  auto output = std::make_shared<Written>();
  auto started = start_connection(std::make_unique<ChunkedSource>(std::move(input), std::vector<std::size_t>{}),
                                  std::make_unique<MemorySink>(output));
  EXPECT_TRUE(started);
  auto [connection, threads] = *std::move(started);
  Session session;
  {
    Connection held = std::move(connection);
    while (std::optional<Message> message = held.receiver.recv()) {
      if (const Request* request = std::get_if<Request>(&*message)) {
        EXPECT_TRUE(held.sender.send(Response::success(request->id, Json(request->method))));
      } else if (const Rejected* rejected = std::get_if<Rejected>(&*message); rejected && !rejected->notification) {
        EXPECT_TRUE(held.sender.send(*rejected));
      }
      session.received.push_back(*message);
      EXPECT_TRUE(held.disposal.send(std::move(*message)));
    }
  }
  session.outcome = threads.join();
  session.written = output->text();
  return session;
}

TEST(Connection, ServesUntilExitAndWritesEachAnswer) {
  const Session session = serve(request_frame(1, "initialize") + notification_frame("initialized") +
                                request_frame(2, "shutdown") + notification_frame("exit") + "never read");
  ASSERT_EQ(session.received.size(), 4);
  EXPECT_TRUE(is_notification(session.received[3], "exit"));
  EXPECT_EQ(session.outcome.read_error, std::nullopt);
  EXPECT_EQ(session.outcome.write_error, std::nullopt);
  EXPECT_EQ(session.written, frame(R"({"id":1,"jsonrpc":"2.0","result":"initialize"})") +
                                 frame(R"({"id":2,"jsonrpc":"2.0","result":"shutdown"})"));
}

// Where the next frame cannot be found, nothing after it can be read. What arrived before is still served; the
// error comes afterwards.
TEST(Connection, StopsWhereItCannotFindTheNextFrame) {
  const std::pair<std::string, std::string_view> cases[] = {
      {"Content-Length: 30\r\n\r\n{\"jsonrpc\"", "the input ended inside a frame"},
      {"Content-Lenth: 2\r\n\r\n{}", "frame header without Content-Length"},
      {"Content-Length: -2\r\n\r\n{}", "bad Content-Length `-2`"},
  };
  for (const auto& [broken, error] : cases) {
    const Session session = serve(request_frame(1, "initialize") + broken);
    EXPECT_EQ(session.received.size(), 1) << error;
    EXPECT_EQ(session.outcome.read_error, error);
    EXPECT_EQ(session.written, frame(R"({"id":1,"jsonrpc":"2.0","result":"initialize"})"));
  }
}

// A whole frame whose body is no message is handed on as its rejection, and the frames after it are read.
TEST(Connection, RejectsAFrameThatIsNoMessageAndReadsOn) {
  const Session session = serve(request_frame(1, "initialize") + frame("{\"method\":") + frame("[]") +
                                request_frame(2, "initialize") + notification_frame("initialized"));
  ASSERT_EQ(session.received.size(), 5);
  EXPECT_TRUE(is_request(session.received[0], "initialize"));
  EXPECT_TRUE(std::holds_alternative<Rejected>(session.received[1]));
  EXPECT_TRUE(std::holds_alternative<Rejected>(session.received[2]));
  EXPECT_EQ(session.received[3], Message(repeated_initialize(std::int64_t{2})));
  EXPECT_TRUE(is_notification(session.received[4], "initialized"));
  EXPECT_EQ(session.outcome.read_error, std::nullopt);
  EXPECT_EQ(
      session.written,
      frame(R"({"id":1,"jsonrpc":"2.0","result":"initialize"})") +
          frame(R"({"error":{"code":-32700,"message":"parse error: EOF while parsing a value at line 1 column 11"},)"
                R"("id":null,"jsonrpc":"2.0"})") +
          frame(R"({"error":{"code":-32600,"message":"a message must be a JSON object"},"id":null,"jsonrpc":"2.0"})") +
          frame(R"({"error":{"code":-32600,"message":"`initialize` may only be sent once"},"id":2,"jsonrpc":"2.0"})"));
}

TEST(Connection, EndsCleanlyBetweenFramesAndDropsNullIdResponses) {
  const Session session = serve(frame(R"({"jsonrpc":"2.0","id":null,"error":{"code":1,"message":"m"}})") +
                                notification_frame("initialized"));
  ASSERT_EQ(session.received.size(), 1);
  EXPECT_TRUE(is_notification(session.received[0], "initialized"));
  EXPECT_EQ(session.outcome.read_error, std::nullopt);
}

TEST(Connection, SendsFailAfterAWriteError) {
  auto output = std::make_shared<Written>();
  output->failing = true;
  auto [connection, threads] =
      *start_connection(std::make_unique<ChunkedSource>(notification_frame("exit"), std::vector<std::size_t>{}),
                        std::make_unique<MemorySink>(output));
  EXPECT_TRUE(connection.receiver.recv());
  // The first answer is taken and fails to be written; the writer is gone after that.
  EXPECT_TRUE(connection.sender.send(Response::success(std::int64_t{1}, Json())));
  while (connection.sender.send(Response::success(std::int64_t{2}, Json()))) {
  }
  {
    Connection gone = std::move(connection);
  }
  EXPECT_EQ(threads.join().write_error, "Broken pipe");
}

// The reader may wait for input for ever; ending the connection must not wait for it.
class BlockedSource : public ByteSource {
 public:
  explicit BlockedSource(std::shared_ptr<Receiver<int>> release) : release_(std::move(release)) {}
  base::Result<std::size_t> read(std::span<char>) override {
    release_->recv();
    return 0;
  }

 private:
  std::shared_ptr<Receiver<int>> release_;
};

TEST(Connection, JoinDoesNotWaitForABlockedReader) {
  auto [release, blocked] = unbounded_channel<int>();
  auto [connection, threads] =
      *start_connection(std::make_unique<BlockedSource>(std::make_shared<Receiver<int>>(std::move(blocked))),
                        std::make_unique<MemorySink>(std::make_shared<Written>()));
  EXPECT_EQ(connection.receiver.try_recv().error(), TryRecvError::Empty);
  {
    Connection gone = std::move(connection);
  }
  const IoOutcome outcome = threads.join();
  EXPECT_EQ(outcome.read_error, std::nullopt);
  {
    Sender<int> gone = std::move(release);
  }  // lets the detached reader end
}

TEST(Forward, PassesEverythingUpToShutdownAndLeavesTheRest) {
  auto [layer_sender, layer] = unbounded_channel<Message>();
  for (const Message& message :
       {Message(Notification{"initialized", Json()}), Message(Request{std::int64_t{1}, "shutdown", Json()}),
        Message(Notification{"exit", Json()})}) {
    ASSERT_TRUE(layer_sender.send(message));
  }
  Receiver<Message> kept = layer;
  Receiver<Message> queue = *forward(std::move(layer));
  EXPECT_TRUE(is_notification(*queue.recv(), "initialized"));
  EXPECT_TRUE(is_request(*queue.recv(), "shutdown"));
  EXPECT_EQ(queue.recv(), std::nullopt);  // the queue thread has ended
  EXPECT_TRUE(is_notification(*kept.recv(), "exit"));
}

TEST(Forward, StopsWhenTheLayerCloses) {
  auto [layer_sender, layer] = unbounded_channel<Message>();
  ASSERT_TRUE(layer_sender.send(Notification{"a", Json()}));
  {
    Sender<Message> gone = std::move(layer_sender);
  }
  Receiver<Message> queue = *forward(std::move(layer));
  EXPECT_TRUE(queue.recv());
  EXPECT_EQ(queue.recv_until(Clock::now() + std::chrono::hours(1)).error(), RecvTimeoutError::Closed);
}

}  // namespace
}  // namespace tarvex_server::protocol
