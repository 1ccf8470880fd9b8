// The real program as a client drives it: one request written, its reply read, files changed in between.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include "json/json.hpp"
#include "tests/support/program.hpp"

namespace tarvex_mcp::pipes {

class Session {
 public:
  // Standard error goes to `err_path`.
  Session(std::vector<std::string> arguments, const std::string& err_path) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      close(to_child[1]);
      close(from_child[0]);
      std::vector<std::string> words = support::program_command("TARVEX_MCP", TARVEX_MCP);
      words.insert(words.end(), arguments.begin(), arguments.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv.front(), argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = fdopen(from_child[0], "r");
    request("initialize", json::Json::object());
  }

  ~Session() { finish(); }

  // The reply's `result`, or its `error`.
  json::Json request(const std::string& method, const json::Json& params) {
    const std::string line =
        json::write({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}}) + "\n";
    EXPECT_EQ(write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    char* reply = nullptr;
    std::size_t size = 0;
    const ssize_t got = getline(&reply, &size, out_);
    std::string text = got > 0 ? std::string(reply, got) : "";
    free(reply);
    const auto parsed = json::parse(text);
    if (!parsed) return nullptr;
    const json::Json* result = json::member(*parsed, "result");
    return result != nullptr ? *result : *json::member(*parsed, "error");
  }

  // A tool's text, with "error: " before it when it failed.
  std::string call(const std::string& tool, const json::Json& arguments) {
    const json::Json result = request("tools/call", {{"name", tool}, {"arguments", arguments}});
    if (!result.contains("content")) return "rpc: " + json::write(result);
    const std::string& text = result["content"][0]["text"].get_ref<const std::string&>();
    return result["isError"].get<bool>() ? "error: " + text : text;
  }

  // Ends the input and waits; the exit code.
  int finish() {
    if (pid_ <= 0) return code_;
    close(in_);
    fclose(out_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    code_ = WEXITSTATUS(status);
    return code_;
  }

 private:
  pid_t pid_ = 0;
  int in_ = -1;
  FILE* out_ = nullptr;
  int id_ = 0;
  int code_ = -1;
};

}  // namespace tarvex_mcp::pipes
