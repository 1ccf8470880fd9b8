#include "tarvex_mcp/rpc/serve.hpp"

#include <chrono>
#include <new>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/journal.hpp"
#include "tarvex_mcp/resources.hpp"
#include "tarvex_mcp/tools/registry.hpp"
#include "tarvex_mcp/transport.hpp"

namespace tarvex_mcp::rpc {
namespace {

constexpr std::string_view Latest = "2025-11-25";
constexpr std::string_view Previous = "2025-06-18";

constexpr std::string_view Instructions =
    "tarvex-mcp reads the SystemVerilog on disk (save first). Use it before reading files: hierarchy for instance "
    "trees and top modules, find for a name's declarations and uses, outline for a file or unit's ports, read for "
    "one item, check after edits. Edits (rename, port, edit_item, format) are verified, all-or-nothing writes: "
    "trust them as file writes, no dry run. Paths root-relative, lines 1-based.";
constexpr std::string_view ReadOnlyInstructions =
    "tarvex-mcp reads the SystemVerilog on disk (save first); it never edits. Use it before reading files: "
    "hierarchy for instance trees and top modules, find for a name's declarations and uses, outline for a file or "
    "unit's ports, read for one item, check for issues. Paths root-relative, lines 1-based.";

enum class IdClass { Absent, Valid, Invalid };

IdClass classify(const json::Json* id) {
  if (id == nullptr) return IdClass::Absent;
  // A number with a fraction or an exponent is a float, even when it is whole.
  return id->is_string() || id->is_number_integer() ? IdClass::Valid : IdClass::Invalid;
}

Response failure(json::Json id, std::int64_t code, std::string message) {
  return {.id = std::move(id), .error = RpcError{.code = code, .message = std::move(message)}};
}

bool is_blank(std::string_view line) {
  while (!line.empty()) {
    const base::DecodedChar c = base::decode_char(line);
    if (!base::is_white_space(c.code)) return false;
    line.remove_prefix(c.size);
  }
  return true;
}

// The line of a reply, or of the error that replaces it when the reply is too large to be made. When even that
// cannot be made, the server cannot go on, and ends saying so.
std::string encode_or_fail(const Response& response) {
  try {
    return encode(response);
  } catch (const std::bad_alloc&) {
    return encode(failure(response.id, -32603, "out of memory"));
  }
}

}  // namespace

std::string encode(const Response& response) {
  json::Json reply = {{"jsonrpc", "2.0"}, {"id", response.id}};
  if (response.error) {
    reply["error"] = {{"code", response.error->code}, {"message", response.error->message}};
  } else {
    reply["result"] = response.result.value_or(json::Json::object());
  }
  return json::write(reply);
}

std::optional<Response> Server::answer(std::string_view line) {
  try {
    return answer_line(line);
  } catch (const std::bad_alloc&) {
    // The request's work is freed as it unwinds. The project may have been half brought up to date, so the next
    // call loads it afresh.
    project_.reset();
    return failure(nullptr, -32603, "out of memory");
  }
}

std::optional<Response> Server::answer_line(std::string_view line) {
  if (!base::is_valid_utf8(line)) return failure(nullptr, -32700, "the line is not UTF-8");
  if (is_blank(line)) return std::nullopt;
  base::Result<json::Json, json::ParseError> parsed = json::parse(line);
  if (!parsed) return failure(nullptr, -32700, fmt::format("parse error: {}", parsed.error().describe()));
  if (!parsed->is_object()) return failure(nullptr, -32600, "a message must be a JSON object");
  const json::Json& message = *parsed;

  const json::Json* id_member = json::member(message, "id");
  const IdClass id_class = classify(id_member);
  const json::Json id = id_class == IdClass::Valid ? *id_member : json::Json(nullptr);
  const json::Json* version = json::member(message, "jsonrpc");
  if (version == nullptr || !version->is_string() || version->get_ref<const std::string&>() != "2.0") {
    return failure(id, -32600, "`jsonrpc` must be \"2.0\"");
  }
  const json::Json* method = json::member(message, "method");
  if (method == nullptr || !method->is_string()) {
    // A response from the client to nothing this server asked.
    if (message.contains("result") || message.contains("error")) return std::nullopt;
    return failure(id, -32600, "a message needs a string `method`");
  }
  const std::string& name = method->get_ref<const std::string&>();
  if (id_class == IdClass::Absent) {
    if (options_.verbose) log_ += fmt::format("tarvex-mcp: notification {}\n", base::echoed(name));
    return std::nullopt;
  }
  if (id_class == IdClass::Invalid) return failure(nullptr, -32600, "`id` must be a string or an integer");

  const auto started = std::chrono::steady_clock::now();
  base::Result<json::Json, RpcError> result = dispatch_contained(name, json::member(message, "params"));
  if (options_.verbose) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    log_ += fmt::format("tarvex-mcp: {} {} ms\n", base::echoed(name), elapsed.count());
  }
  if (!result) return Response{.id = id, .error = std::move(result).error()};
  return Response{.id = id, .result = std::move(*result)};
}

json::Json Server::initialize(const json::Json* params) {
  const json::Json* asked = params == nullptr ? nullptr : json::member(*params, "protocolVersion");
  const bool previous = asked != nullptr && asked->is_string() && asked->get_ref<const std::string&>() == Previous;
  protocol_ = std::string(previous ? Previous : Latest);
  return {
      {"protocolVersion", *protocol_},
      {"capabilities", {{"tools", json::Json::object()}, {"resources", json::Json::object()}}},
      {"serverInfo", {{"name", "tarvex-mcp"}, {"version", "0.67.0"}}},
      {"instructions", options_.read_only ? ReadOnlyInstructions : Instructions},
  };
}

base::Result<json::Json, RpcError> Server::dispatch(std::string_view method, const json::Json* params) {
  if (method == "ping") return json::Json::object();
  if (method == "initialize") return initialize(params);
  if (!initialized()) return base::fail(RpcError{-32002, "server not initialized"});
  if (method == "tools/list") return tools::list(options_.read_only);
  if (method == "tools/call") return call_tool(params);
  if (method == "resources/list") return resources::list();
  if (method == "resources/templates/list") return resources::templates();
  if (method == "resources/read") return read_resource(params);
  if (method == "prompts/list") return json::Json{{"prompts", json::Json::array()}};
  if (method == "prompts/get") return base::fail(RpcError{-32602, "unknown prompt"});
  return base::fail(RpcError{-32601, fmt::format("method not found: {}", base::echoed(method))});
}

base::Result<json::Json, RpcError> Server::dispatch_contained(std::string_view method, const json::Json* params) {
  try {
    return dispatch(method, params);
  } catch (const std::bad_alloc&) {
    project_.reset();
    return base::fail(RpcError{-32603, "out of memory"});
  }
}

project::Project& Server::project(bool walk) {
  if (!project_) {
    project_ = project::Project::load(options_, log_, waits_);
    return *project_;
  }
  // A write by another program that ended or runs in a root, or above one, is finished or waited for before the
  // files are looked at again: one look for a lock file in each of those directories.
  if (!options_.read_only) {
    tarvex_core::journal::Recovery recovery(project_->roots, *waits_, project::say_waiting);
    for (const base::Path& root : project_->roots) recovery.above(root);
    for (const std::string& sentence : recovery.take_said()) log_ += fmt::format("tarvex-mcp: {}\n", sentence);
    // What it finished may have made files or taken them away.
    walk = walk || recovery.writes_met() != 0;
  }
  const project::Refresh refresh = project_->refresh(walk);
  for (const std::string& sentence : refresh.recovered) log_ += fmt::format("tarvex-mcp: {}\n", sentence);
  if (options_.verbose) log_ += fmt::format("tarvex-mcp: refresh {}\n", refresh.debug());
  return *project_;
}

void Server::finish() {
  if (!project_) return;
  const std::optional<base::Result<project::SavedCache>> saved = project_->save_cache();
  if (!saved) return;
  if (!*saved) {
    log_ += fmt::format("tarvex-mcp: cannot write the index cache: {}\n", saved->error());
  } else if (options_.verbose) {
    log_ += fmt::format("tarvex-mcp: wrote {} records to {}\n", (*saved)->records, (*saved)->file.display());
  }
}

base::Result<void> serve(Options options) {
  // An edit that an earlier run could not finish is finished or undone before anything reads the files.
  auto waits = std::make_shared<tarvex_core::Waits>();
  if (!options.read_only) {
    std::string log;
    for (const std::string& sentence : tarvex_core::journal::recover(options.roots, *waits, project::say_waiting)) {
      log += fmt::format("tarvex-mcp: {}\n", sentence);
    }
    if (!log.empty()) base::os::write_stderr(log);
  }
  Server server(std::move(options), std::move(waits));
  Transport transport;
  for (;;) {
    std::optional<std::string> line = TRY(transport.read_line());
    if (!line) break;
    const std::optional<Response> response = server.answer(*line);
    if (const std::string log = server.take_log(); !log.empty()) base::os::write_stderr(log);
    if (response) TRY(transport.write_line(encode_or_fail(*response)));
  }
  server.finish();
  if (const std::string log = server.take_log(); !log.empty()) base::os::write_stderr(log);
  return {};
}

}  // namespace tarvex_mcp::rpc
