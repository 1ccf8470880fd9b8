// The life of the server thread: newline-delimited JSON-RPC 2.0 on standard input and output, one request at a
// time, each reply written and flushed before the next line is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_mcp/options.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/registry.hpp"

namespace tarvex_mcp::rpc {

struct RpcError {
  std::int64_t code;
  std::string message;
};

struct Response {
  json::Json id;  // the request's, or null
  std::optional<json::Json> result;
  std::optional<RpcError> error;  // exactly one of the two
};

// The state of one run.
class Server {
 public:
  // `waits` are those of the program's start, which a writer it gave up on there keeps.
  explicit Server(Options options, std::shared_ptr<tarvex_core::Waits> waits = std::make_shared<tarvex_core::Waits>())
      : options_(std::move(options)), waits_(std::move(waits)) {}

  // The reply to one line of input, or none for a blank line, a notification or a client's response.
  std::optional<Response> answer(std::string_view line);
  // What is to go to standard error since the last call, one line each.
  std::string take_log() { return std::exchange(log_, {}); }

  // Loaded by the first call, brought up to date with the disk by every later one.
  project::Project& project(bool walk);
  // At the end of input: the index into the own cache file, when the project was loaded.
  void finish();

  base::Result<json::Json, RpcError> call_tool(const json::Json* params);
  base::Result<json::Json, RpcError> read_resource(const json::Json* params);

  const Options& options() const { return options_; }
  bool initialized() const { return protocol_.has_value(); }

 private:
  std::optional<Response> answer_line(std::string_view line);
  // A request whose work runs out of memory fails alone, and what it may have half changed is made again.
  base::Result<json::Json, RpcError> dispatch_contained(std::string_view method, const json::Json* params);
  base::Result<json::Json, RpcError> dispatch(std::string_view method, const json::Json* params);
  json::Json initialize(const json::Json* params);
  base::Result<std::string> run_for_resource(project::Project& project, std::string_view tool,
                                             std::optional<std::pair<std::string_view, std::string>> argument);
  tools::Answer run(const tools::Tool& tool, const json::Json& arguments);

  Options options_;
  std::optional<std::string> protocol_;  // negotiated by `initialize`
  std::optional<project::Project> project_;
  std::shared_ptr<tarvex_core::Waits> waits_;
  std::string log_;
};

// The result of a tool call: its text, and whether it failed.
json::Json tool_result(const tools::Answer& answer);

// The compact line of a reply, members in ascending byte order.
std::string encode(const Response& response);

// Until standard input ends; the message when reading it or writing standard output failed.
base::Result<void> serve(Options options);

}  // namespace tarvex_mcp::rpc
