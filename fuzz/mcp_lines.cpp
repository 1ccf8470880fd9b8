// Any bytes are read as the lines an agent sends to the MCP server, over a small project on disk: initialize,
// then every line, answered in order. Nothing may crash, and every reply must be one canonical JSON object with
// the request's id or null.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "base/os/files.hpp"
#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_mcp/rpc/serve.hpp"

namespace {

// The project lives as long as the process; the fuzzer's inputs only read it.
const tarvex_mcp::Options& project_options() {
  static const tarvex_mcp::Options options = [] {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tarvex-fuzz-mcp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "rtl");
    std::ofstream(root / "rtl/top.sv") << "module top(input logic clk);\n  core u_core (.clk);\nendmodule\n";
    std::ofstream(root / "rtl/core.sv") << "module core(input clk);\n  logic q;\n  always_ff @(posedge clk) q <= ~q;\n"
                                           "endmodule\npackage p; typedef logic [3:0] nib_t; endpackage\n";
    std::ofstream(root / "tarvex.toml") << "[lint]\nignore = [\"posix-eof\"]\n";
    return tarvex_mcp::Options{.roots = {*base::os::canonical(base::Path(root.string()))}, .read_only = true};
  }();
  return options;
}

void check_reply(const tarvex_mcp::rpc::Response& response) {
  const std::string line = tarvex_mcp::rpc::encode(response);
  base::ensure(line.find('\n') == std::string::npos, "a reply spans one line");
  const auto parsed = json::parse(line);
  base::ensure(parsed.has_value() && parsed->is_object(), "a reply is one JSON object");
  base::ensure(json::write(*parsed) == line, "a reply is written canonically");
  const json::Json* id = json::member(*parsed, "id");
  base::ensure(id != nullptr && (id->is_null() || id->is_string() || id->is_number_integer()), "an id is valid");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvex_mcp::rpc::Server server(project_options());
  if (auto reply = server.answer(R"({"jsonrpc":"2.0","id":0,"method":"initialize"})")) check_reply(*reply);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const std::optional<tarvex_mcp::rpc::Response> reply = server.answer(line)) check_reply(*reply);
    static_cast<void>(server.take_log());
  }
  return 0;
}
