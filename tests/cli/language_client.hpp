// A scripted editor for tests of the language server: it starts the built `tarvex-server` on pipes, sends frames
// and waits for the messages the server writes back. Waits end on messages, never on time; the time limit only
// turns a hang into a failure.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/program.hpp"

extern char** environ;

namespace cli {

using Json = nlohmann::json;

class LanguageClient {
 public:
  explicit LanguageClient(std::vector<std::string> arguments = {}) {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> words = support::program_command("TARVEX_SERVER", TARVEX_BIN_DIR "/tarvex-server");
    const std::string program = words.front();
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start " + program);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    reader_ = std::thread([this] { read_frames(); });
    error_reader_ = std::thread([this] { read_errors(); });
  }
  LanguageClient(const LanguageClient&) = delete;
  ~LanguageClient() {
    close_input();
    if (!exited_) kill(pid_, SIGKILL), exit_code();
    reader_.join();
    error_reader_.join();
    close(output_);
    close(errors_);
  }

  static std::string frame(const Json& message) {
    const std::string body = message.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // Bytes as they are, so that tests can cut frames anywhere.
  void write_raw(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(input_, bytes.data() + written, bytes.size() - written);
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  }
  void send(const Json& message) { write_raw(frame(message)); }
  void request(int id, const std::string& method, const Json& params = Json::object()) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
  }
  void notify(const std::string& method, const Json& params = Json::object()) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  void close_input() {
    if (input_ >= 0) close(input_), input_ = -1;
  }

  // The first message not taken yet that matches; it is taken. The others stay for later waits.
  Json wait_for(const std::function<bool(const Json&)>& matches, const char* what = "a message") {
    std::unique_lock lock(mutex_);
    while (true) {
      for (std::size_t i = 0; i < messages_.size(); ++i) {
        if (!taken_[i] && matches(messages_[i])) {
          taken_[i] = true;
          return messages_[i];
        }
      }
      if (ended_) {
        ADD_FAILURE() << "the server ended without " << what << "; stderr: " << errors_text_;
        return Json();
      }
      if (arrived_.wait_for(lock, Limit) == std::cv_status::timeout) {
        ADD_FAILURE() << "no " << what << " within the limit";
        return Json();
      }
    }
  }
  Json response(int id) {
    return wait_for([&](const Json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); },
                    "the response");
  }
  // The result of a request that must succeed, under the next free id.
  Json ask(const std::string& method, const Json& params) {
    const int id = next_id_++;
    request(id, method, params);
    const Json answer = response(id);
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    return answer["result"];
  }
  // Shutdown and exit as an editor ends a session; the server must end with status 0.
  void shut_down() {
    request(99, "shutdown", nullptr);
    response(99);
    notify("exit");
    EXPECT_EQ(exit_code(), 0);
  }
  Json notification(const std::string& method) {
    return wait_for([&](const Json& m) { return m.value("method", "") == method && !m.contains("id"); },
                    method.c_str());
  }
  Json server_request(const std::string& method) {
    return wait_for([&](const Json& m) { return m.value("method", "") == method && m.contains("id"); }, method.c_str());
  }
  Json diagnostics_for(const std::string& uri) {
    return wait_for(
        [&](const Json& m) {
          return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri;
        },
        "diagnostics")["params"]["diagnostics"];
  }
  // Waits until the server has published the diagnostics of `uri` `count` times since it wrote its first `from`
  // messages, taken or not: a save's own publication, say, and then the one the look at the disk it owes makes.
  void published_since(std::size_t from, const std::string& uri, std::size_t count) {
    std::unique_lock lock(mutex_);
    const auto enough = [&] {
      std::size_t found = 0;
      for (std::size_t i = from; i < messages_.size(); ++i) {
        const Json& m = messages_[i];
        if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri) ++found;
      }
      return found >= count;
    };
    while (!enough()) {
      if (ended_ || arrived_.wait_for(lock, Limit) == std::cv_status::timeout) {
        ADD_FAILURE() << "fewer than " << count << " publications of " << uri;
        return;
      }
    }
  }
  // Everything the server wrote so far.
  std::vector<Json> seen() {
    const std::lock_guard lock(mutex_);
    return std::vector<Json>(messages_.begin(), messages_.end());
  }
  // The lines the server logged so far with the message type `type` (2 warning, 4 log), in order.
  std::vector<std::string> logged(int type) {
    std::vector<std::string> lines;
    for (const Json& message : seen()) {
      if (message.value("method", "") == "window/logMessage" && message["params"]["type"] == type) {
        lines.push_back(message["params"]["message"]);
      }
    }
    return lines;
  }
  // The messages shown so far, in order.
  std::vector<std::string> shown() {
    std::vector<std::string> lines;
    for (const Json& message : seen()) {
      if (message.value("method", "") == "window/showMessage") lines.push_back(message["params"]["message"]);
    }
    return lines;
  }

  // Waits for the server to end.
  int exit_code() {
    if (!exited_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      exited_ = true;
    }
    return code_;
  }
  std::string errors() {
    exit_code();
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return errors_done_; });
    return errors_text_;
  }
  // Standard output held only frames.
  bool output_was_only_frames() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return ended_; });
    return !garbage_;
  }

  // A handshake with the given capabilities and options.
  Json initialize(const Json& params) {
    request(1, "initialize", params);
    Json answer = response(1);
    notify("initialized");
    return answer;
  }

 private:
  static constexpr auto Limit = std::chrono::seconds(60);

  bool read_byte(char& c) { return ::read(output_, &c, 1) == 1; }

  void read_frames() {
    while (true) {
      std::string header;
      char c;
      std::size_t length = 0;
      bool ok = true;
      while (ok && header.find("\r\n\r\n") == std::string::npos) {
        ok = read_byte(c);
        if (ok) header += c;
      }
      if (!ok) {
        finish(!header.empty());
        return;
      }
      const auto at = header.find("Content-Length: ");
      if (at != 0) {
        finish(true);
        return;
      }
      length = std::stoul(header.substr(16));
      std::string body(length, '\0');
      std::size_t got = 0;
      while (got < length) {
        const ssize_t n = ::read(output_, body.data() + got, length - got);
        if (n <= 0) {
          finish(true);
          return;
        }
        got += static_cast<std::size_t>(n);
      }
      const std::lock_guard lock(mutex_);
      messages_.push_back(Json::parse(body));
      taken_.push_back(false);
      arrived_.notify_all();
    }
  }
  void finish(bool garbage) {
    const std::lock_guard lock(mutex_);
    garbage_ = garbage;
    ended_ = true;
    arrived_.notify_all();
  }
  void read_errors() {
    char buffer[4096];
    while (true) {
      const ssize_t n = ::read(errors_, buffer, sizeof buffer);
      if (n <= 0) break;
      const std::lock_guard lock(mutex_);
      errors_text_.append(buffer, static_cast<std::size_t>(n));
    }
    const std::lock_guard lock(mutex_);
    errors_done_ = true;
    arrived_.notify_all();
  }

  pid_t pid_ = 0;
  int input_ = -1, output_ = -1, errors_ = -1;
  bool exited_ = false;
  int code_ = 0;
  std::thread reader_, error_reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Json> messages_;
  std::vector<bool> taken_;
  bool ended_ = false, garbage_ = false, errors_done_ = false;
  int next_id_ = 10;
  std::string errors_text_;
};

// A whole didOpen message, for a test that writes it together with others.
inline Json did_open(const std::string& uri, const std::string& text, int version = 1) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", version}, {"text", text}}}}}};
}

// The code of each diagnostic, "" for one without.
inline std::vector<std::string> diagnostic_codes(const Json& diagnostics) {
  std::vector<std::string> found;
  for (const Json& diagnostic : diagnostics) found.push_back(diagnostic.value("code", ""));
  return found;
}

inline Json position_params(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

inline std::string file_uri(const std::string& absolute) {
  std::string uri = "file://";
  for (unsigned char c : absolute) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// The initialize parameters of an editor that shows progress, on the project at `root` (an absolute path) with its
// index cache in `storage`, and with `workspace` as its workspace capabilities.
inline Json progress_client_params(const std::string& root, const std::string& storage, Json workspace) {
  return {{"capabilities", {{"window", {{"workDoneProgress", true}}}, {"workspace", std::move(workspace)}}},
          {"rootUri", file_uri(root)},
          {"initializationOptions", {{"storagePath", storage}}}};
}

// Answers the server's configuration request with the whole workspace as the index's scope, and waits for the end of
// the scan that follows.
inline void scan_whole_workspace(LanguageClient& client) {
  const Json configuration = client.server_request("workspace/configuration");
  client.send({{"jsonrpc", "2.0"},
               {"id", configuration["id"]},
               {"result", Json::array({{{"index", {{"scope", "workspace"}}}}})}});
  client.wait_for(
      [](const Json& m) { return m.value("method", "") == "$/progress" && m["params"]["value"]["kind"] == "end"; },
      "the end of the scan");
}

// Applies one file's edits to its text, as an editor does: the edits of one file never overlap, and their positions
// count UTF-16 units.
inline std::string applied(std::string text, const Json& edits) {
  std::vector<Json> sorted(edits.begin(), edits.end());
  const auto offset = [&](const Json& position) {
    std::size_t at = 0;
    for (int line = 0; line < position["line"].get<int>(); ++line) at = text.find('\n', at) + 1;
    // A character of four bytes counts two UTF-16 units, any other one.
    for (std::size_t units = position["character"].get<std::size_t>(); units > 0 && at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      const std::size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      units -= std::min<std::size_t>(units, size == 4 ? 2 : 1);
      at += size;
    }
    return at;
  };
  std::ranges::sort(
      sorted, [&](const Json& a, const Json& b) { return offset(a["range"]["start"]) > offset(b["range"]["start"]); });
  for (const Json& edit : sorted) {
    const std::size_t start = offset(edit["range"]["start"]);
    text.replace(start, offset(edit["range"]["end"]) - start, edit["newText"].get<std::string>());
  }
  return text;
}

}  // namespace cli
