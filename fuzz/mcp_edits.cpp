// Any text is read as a series of edit-tool calls on a small project written afresh on disk, one call per line:
// its first character picks the tool, and the fields after it, split at "|", are its arguments, a lone digit
// standing for a word of the project. After every call each file must be as before, or changed as the answer
// says: a refusal changes nothing, a success changes the files it counts and parses no worse, and no file
// appears or vanishes.
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "fuzz/file_set.hpp"
#include "fuzz/fuzz.hpp"
#include "json/json.hpp"
#include "tarvex_mcp/rpc/serve.hpp"
#include "tarvex_mcp/tools/registry.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const Files& project_files() {
  static const Files files = {
      {"tarvex.toml", "[lint]\nignore = [\"posix-eof\"]\n"},
      {"rtl/leaf.sv",
       "module leaf (\n"
       "    input  logic       clk,\n"
       "    input  logic [3:0] d,   // data\n"
       "    output logic       q\n"
       ");\n"
       "  always_ff @(posedge clk) q <= d[0];\n"
       "endmodule\n"},
      {"rtl/top.sv",
       "module top (input logic clk, input logic en);\n"
       "  logic [3:0] d;\n"
       "  logic q, r;\n"
       "  leaf u0 (\n"
       "      .clk(clk),\n"
       "      .d  (d  ),\n"
       "      .q  (q  )\n"
       "  );\n"
       "  leaf u1 (.clk, .d(d), .q(r));\n"
       "  leaf u2 (clk, d, );\n"
       "endmodule\n"},
      {"rtl/crlf.sv",
       "module crlf (input a,\r\n             output b);\r\n  assign b = a;\r\n  leaf u (.*);\r\nendmodule\r\n"},
      {"pkg.sv", "package p;\n  typedef logic [3:0] nib_t;\n  localparam int W = 4;\nendpackage\n"},
  };
  return files;
}

const fs::path& root() {
  static const fs::path path = [] {
    const fs::path made = fs::temp_directory_path() / ("tarvex-fuzz-mcp-edits-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return fs::path(base::os::canonical(base::Path(made.string()))->display());
  }();
  return path;
}

void write_project() {
  fs::remove_all(root());
  for (const auto& [path, text] : project_files()) {
    fs::create_directories((root() / path).parent_path());
    std::ofstream(root() / path, std::ios::binary) << text;
  }
}

Files snapshot() {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    files[fs::relative(entry.path(), root()).string()] = text.str();
  }
  return files;
}

// What a lone digit stands for, per kind of argument.
using Words = std::array<std::string_view, 10>;
constexpr Words Names = {"leaf", "top", "clk", "d", "q", "u0", "en", "p::nib_t", "leaf.d", "crlf"};
constexpr Words Declarations = {"input logic en",
                                "output logic [1:0] x",
                                "inout wire z",
                                "input a, input b",
                                "logic y",
                                "input `W w",
                                "input clk",
                                "output q_o // c",
                                "input logic [3:0] d2 = 4'h0",
                                "input en,"};
constexpr Words Paths = {"rtl/leaf.sv", "rtl/top.sv", "rtl",         "rtl/**/*.sv", "*.sv",
                         "pkg.sv",      "../x.sv",    "rtl/crlf.sv", ".",           " "};
constexpr Words Items = {"leaf", "u0", "always_ff@6", "end@leaf", "q", "port:clk", "nib_t", "W", "top", "u2"};
constexpr Words Texts = {"wire w;",           "assign q = 1'b0;", "/* open", "endmodule", "logic [3:0] d;",
                         "`ifdef X\nwire y;", "leaf u3 (.*);",    "",        "wire q;",   "localparam int W = 8;"};
constexpr Words Ops = {"replace", "insert_before", "insert_after", "delete", "replace",
                       "delete",  "insert_after",  "delete",       "x",      "replace"};

std::string word(std::string_view field, const Words& words) {
  if (field.size() == 1 && field[0] >= '0' && field[0] <= '9') return std::string(words[field[0] - '0']);
  return std::string(field);
}

struct Call {
  std::string tool;
  json::Json arguments = json::Json::object();
};

// The call a line asks for, or none.
std::optional<Call> call_of(std::string_view line) {
  if (line.empty()) return std::nullopt;
  const char pick = line[0];
  std::vector<std::string_view> fields = base::split(line.substr(1), '|');
  fields.resize(std::max<std::size_t>(fields.size(), 4));
  Call call;
  switch (pick % 4) {
    case 0:
      call.tool = "rename";
      call.arguments = {{"name", word(fields[0], Names)}, {"new_name", word(fields[1], Names)}};
      if (!fields[2].empty()) call.arguments["file"] = word(fields[2], Paths);
      break;
    case 1: {
      call.tool = "port";
      call.arguments = {{"module", word(fields[0], Names)}};
      const std::string_view op = fields[1];
      if (op.contains('a')) call.arguments["add"] = word(fields[2], Declarations);
      if (op.contains('r')) call.arguments["remove"] = word(fields[2], Names);
      if (!fields[3].empty()) call.arguments["after"] = word(fields[3], Names);
      break;
    }
    case 2:
      call.tool = "format";
      call.arguments = {{"files", word(fields[0], Paths)}};
      if (!fields[1].empty()) call.arguments["fix"] = true;
      break;
    default:
      // Runs once the server offers the tool.
      if (tarvex_mcp::tools::lookup("edit_item", false) == nullptr) return std::nullopt;
      call.tool = "edit_item";
      call.arguments = {
          {"file", word(fields[0], Paths)}, {"op", word(fields[1], Ops)}, {"item", word(fields[2], Items)}};
      if (!fields[3].empty()) call.arguments["text"] = word(fields[3], Texts);
      break;
  }
  return call;
}

std::size_t diagnostics(const std::string& text) { return vlog_parser::parse_source_tolerant(text).diagnostics.size(); }

// The number after `prefix` at the start of a line, as in "renamed 3 sites in 2 files".
std::optional<std::size_t> number_after(std::string_view text, std::string_view prefix) {
  const std::size_t at = text.find(prefix);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + prefix.size());
  rest = rest.substr(0, rest.find(' '));
  const std::optional<std::uint64_t> number = base::parse_unsigned(rest);
  return number ? std::optional<std::size_t>(*number) : std::nullopt;
}

// Whether some file now declares the module with (or without) a port of that name.
bool declares_port(const Files& files, std::string_view module, std::string_view port) {
  for (const auto& [path, text] : files) {
    const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
    const auto found = vlog_refactor::ports::find::find_module(parse.file.items, module);
    if (!found) continue;
    for (const auto& declared : vlog_refactor::ports::find::declared_ports(found->declaration->ports)) {
      if (declared.name == port) return true;
    }
  }
  return false;
}

void check(const Call& call, const json::Json& result, const Files& before, const Files& after) {
  const bool error = result["isError"].get<bool>();
  const std::string& text = result["content"][0]["text"].get_ref<const std::string&>();
  base::ensure(before.size() == after.size(), "no file appears or vanishes");
  std::size_t changed = 0;
  for (const auto& [path, old_text] : before) {
    const auto now = after.find(path);
    base::ensure(now != after.end(), "every file stays where it was");
    if (now->second == old_text) continue;
    ++changed;
    base::ensure(diagnostics(now->second) <= diagnostics(old_text), "an edited file parses no worse");
  }
  if (error) {
    base::ensure(changed == 0, "a refusal writes nothing");
    return;
  }
  if (call.tool == "rename") {
    base::ensure(number_after(text, " in ") == changed, "a rename changes the files it counts");
  } else if (call.tool == "format") {
    const std::optional<std::size_t> formatted = number_after(text, "formatted ");
    const std::optional<std::size_t> unchanged = number_after(text, "(");
    base::ensure(formatted && unchanged && *formatted - *unchanged == changed, "format changes the files it counts");
  } else if (call.tool == "port") {
    const bool added = text.starts_with("added port ");
    base::ensure(added || text.starts_with("removed port "), "a port answer says what it did");
    const std::string_view rest = std::string_view(text).substr(added ? 11 : 13);
    const std::string_view name = rest.substr(0, rest.find(" in module "));
    const std::string& module = call.arguments["module"].get_ref<const std::string&>();
    base::ensure(changed >= 1, "a port edit changes the header");
    base::ensure(declares_port(after, base::trim(module), name) == added, "the module has the port or not");
  } else {
    base::ensure(changed <= 1, "an item edit changes one file");
  }
}

}  // namespace

void fuzz_one(std::string_view text) {
  write_project();
  tarvex_mcp::rpc::Server server(tarvex_mcp::Options{.roots = {base::Path(root().string())}});
  static_cast<void>(server.answer(R"({"jsonrpc":"2.0","id":0,"method":"initialize"})"));
  std::size_t calls = 0;
  while (!text.empty() && calls < 8) {
    const std::optional<Call> call = call_of(fuzz::take_line(text));
    if (!call) continue;
    ++calls;
    const Files before = snapshot();
    const json::Json params = {{"name", call->tool}, {"arguments", call->arguments}};
    const auto result = server.call_tool(&params);
    base::ensure(result.has_value(), "a valid call gets a tool result");
    check(*call, *result, before, snapshot());
    static_cast<void>(server.take_log());
  }
}
