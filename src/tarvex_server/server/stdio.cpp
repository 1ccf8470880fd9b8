#include "tarvex_server/server/stdio.hpp"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"

namespace tarvex_server::server {
namespace {

// Header names ignore case; headers other than the length are skipped.
std::optional<std::uint64_t> content_length(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string name(line.substr(0, colon));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name != "content-length") return std::nullopt;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty() || value.size() > 18) return std::nullopt;
  std::uint64_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return length;
}

bool is_length_header(std::string_view line) {
  constexpr std::string_view Name = "content-length";
  if (line.size() <= Name.size()) return false;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != Name[i]) return false;
  }
  return true;
}

class StdinReader : public FrameReader {
 public:
  std::optional<char> next() override {
    const int c = std::getc(stdin);
    if (c == EOF) return std::nullopt;
    return static_cast<char>(c);
  }
};

}  // namespace

FrameEnd read_frame(FrameReader& input, std::string& body, std::string& problem) {
  std::optional<std::uint64_t> length;
  bool has_header = false;
  std::string line;
  while (true) {
    const std::optional<char> c = input.next();
    if (!c) {
      if (!has_header && line.empty()) return FrameEnd::EndOfInput;
      problem = "the input ended inside a header";
      return FrameEnd::Broken;
    }
    if (*c != '\n') {
      if (line.size() > 4096) {
        problem = "a header line is too long";
        return FrameEnd::Broken;
      }
      line += *c;
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (!has_header) continue;  // blank lines between frames
      break;
    }
    has_header = true;
    if (line.find(':') == std::string::npos) {
      problem = fmt::format("bad header line {:?}", line);
      return FrameEnd::Broken;
    }
    if (const auto value = content_length(line)) {
      length = value;
    } else if (is_length_header(line)) {
      problem = fmt::format("bad Content-Length header {:?}", line);
      return FrameEnd::Broken;
    }
    line.clear();
  }
  if (!length) {
    problem = "a frame has no Content-Length header";
    return FrameEnd::Broken;
  }
  body.clear();
  // Memory grows with what arrives, not with what the header announces.
  for (std::uint64_t read = 0; read < *length; ++read) {
    const std::optional<char> c = input.next();
    if (!c) {
      problem = fmt::format("the input ended after {} of {} bytes of a frame", read, *length);
      return FrameEnd::Broken;
    }
    body += *c;
  }
  return FrameEnd::Message;
}

std::string frame(const Message& message) {
  const std::string body = compact(to_json(message));
  return fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body);
}

struct StdioLayer::State {
  std::pair<Channel<Message>::Sender, Channel<Message>::Receiver> incoming = Channel<Message>::make();
  std::pair<Channel<Message>::Sender, Channel<Message>::Receiver> outgoing = Channel<Message>::make();
  std::optional<base::os::Thread> writer;
  std::mutex mutex;
  std::optional<std::string> reader_problem;

  void read_all(Channel<Message>::Sender to_server) {
    StdinReader input;
    std::string body;
    std::string problem;
    while (true) {
      const FrameEnd end = read_frame(input, body, problem);
      if (end == FrameEnd::EndOfInput) break;
      if (end == FrameEnd::Broken) {
        stop_with(problem);
        break;
      }
      Json value = Json::parse(body, nullptr, false);
      if (value.is_discarded()) {
        stop_with("a frame holds no valid JSON");
        break;
      }
      // A response with a null id answers nothing.
      if (value.is_object() && !value.contains("method") && value.contains("id") && value["id"].is_null()) continue;
      base::Result<Message> message = message_from_json(value);
      if (!message) {
        stop_with("a frame holds no message: " + message.error());
        break;
      }
      const bool exit = is_notification(*message, "exit");
      if (!to_server.send(std::move(*message))) break;
      if (exit) break;
    }
  }

  void stop_with(std::string problem) {
    const std::lock_guard lock(mutex);
    reader_problem = std::move(problem);
  }

  static void write_all(Channel<Message>::Receiver from_server) {
    bool broken = false;
    while (std::optional<Message> message = from_server.receive()) {
      if (broken) continue;  // drained, so that senders never block
      if (!base::os::write_stdout(frame(*message))) broken = true;
    }
  }
};

StdioLayer::StdioLayer() : state_(std::make_unique<State>()) {
  base::os::survive_failed_writes();
  // The reader may stay blocked on input after the server ended, so it is never joined: it lives on its own.
  auto* reader_state = state_.get();
  std::thread([reader_state, sender = state_->incoming.first]() mutable {
    reader_state->read_all(std::move(sender));
    sender.drop();
  }).detach();
  state_->incoming.first.drop();
  auto writer = base::os::Thread::start(
      "tarvex-writer", std::size_t{1} << 20,
      [receiver = state_->outgoing.second]() mutable { State::write_all(std::move(receiver)); });
  if (writer) state_->writer.emplace(std::move(*writer));
}

StdioLayer::~StdioLayer() {
  // The reader thread may still use the state; it is left to the end of the process.
  (void)state_.release();
}

Connection StdioLayer::connection() { return Connection{state_->outgoing.first, state_->incoming.second}; }

base::Result<void> StdioLayer::finish() {
  state_->outgoing.first.drop();
  // The writer's own receiving end is the only one left; drop the layer's so that a closed channel ends it.
  if (state_->writer) state_->writer->join();
  const std::lock_guard lock(state_->mutex);
  if (state_->reader_problem) return base::fail(*state_->reader_problem);
  return {};
}

}  // namespace tarvex_server::server
