// A rename from the editor in the folder scope reaches the workspace files that spell the name outside the folders
// indexed around the open document: they are indexed first, or the rename is refused.
#include <map>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_rename_scope {
namespace {

using testing::HasSubstr;

const char* const Uart =
    "module uart(input logic clk);\n  logic busy;\n  assign busy = 1'b0;\n  fifo f1(.clk(clk));\nendmodule\n";

// `fifo` is declared and used in `hw/ip`, which opening the uart indexes, and used again in `hw/vendor/x`, which it
// does not. `hw/vendor/y` and `sw` do not spell `fifo`.
void write_design(const support::TempDir& dir, const std::string& vendor) {
  for (const auto& [path, text] :
       std::map<std::string, std::string>{{".git/HEAD", ""},
                                          {"hw/ip/prim/fifo.sv", "module fifo(input logic clk);\nendmodule\n"},
                                          {"hw/ip/uart/rtl/uart.sv", Uart},
                                          {"hw/vendor/x/v.sv", vendor},
                                          {"hw/vendor/x/bound.sv", "bind v fifo f4(.clk(clk));\n"},
                                          {"hw/vendor/y/w.sv", "module w;\nendmodule\n"},
                                          {"sw/tb.sv", "module tb;\n  uart dut(.clk(1'b0));\nendmodule\n"}}) {
    dir.write(path, text);
  }
}

const char* const Vendor = "module v(input logic clk);\n  fifo f2(.clk(clk));\n  fifo f3(.clk(clk));\nendmodule\n";

struct Session {
  explicit Session(const support::TempDir& dir) : dir(dir) {
    client.initialize({{"capabilities", {{"window", {{"workDoneProgress", true}}}}},
                       {"rootUri", file_uri(dir.absolute(""))},
                       {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
    client.notify(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri("hw/ip/uart/rtl/uart.sv")}, {"languageId", "systemverilog"}, {"version", 1}, {"text", Uart}}}});
    end_of_scan("tarvex-index-1");
  }

  std::string uri(const std::string& relative) const { return file_uri(dir.absolute(relative)); }

  std::string end_of_scan(const std::string& token) {
    return client.wait_for(
        [&](const Json& m) {
          return m.value("method", "") == "$/progress" && m["params"]["token"] == token &&
                 m["params"]["value"]["kind"] == "end";
        },
        "the end of a scan")["params"]["value"]["message"];
  }

  Json rename(int line, int character, const std::string& new_name) {
    Json params = position_params(uri("hw/ip/uart/rtl/uart.sv"), line, character);
    params["newName"] = new_name;
    client.request(next_id, "textDocument/rename", params);
    return client.response(next_id++);
  }

  std::vector<std::string> logged(int type) { return client.logged(type); }

  const support::TempDir& dir;
  LanguageClient client{{"--verbose"}};
  int next_id = 10;
};

// How many edits the answer makes in each file, by path below the root.
std::map<std::string, int> edits_by_file(const Session& session, const Json& answer) {
  std::map<std::string, int> counts;
  const std::string root = session.uri("");
  for (const auto& [uri, edits] : answer["result"]["changes"].items()) counts[uri.substr(root.size())] = edits.size();
  return counts;
}

TEST(ServerRenameScope, AUnitsRenameIndexesTheFilesOutsideTheScopeThatSpellIt) {
  const support::TempDir dir;
  write_design(dir, Vendor);
  Session session(dir);
  const auto searches = [&] {
    std::size_t count = 0;
    for (const std::string& line : session.logged(4)) count += line.starts_with("timing: rename search:");
    return count;
  };

  // A name of the module's own body is nobody else's: the disk is not searched.
  const Json local = session.rename(1, 8, "idle");
  EXPECT_EQ(edits_by_file(session, local), (std::map<std::string, int>{{"hw/ip/uart/rtl/uart.sv", 2}})) << local;
  EXPECT_EQ(searches(), 0u);

  const Json renamed = session.rename(3, 3, "queue");
  EXPECT_EQ(searches(), 1u);
  EXPECT_EQ(edits_by_file(session, renamed), (std::map<std::string, int>{{"hw/ip/prim/fifo.sv", 1},
                                                                         {"hw/ip/uart/rtl/uart.sv", 1},
                                                                         {"hw/vendor/x/bound.sv", 1},
                                                                         {"hw/vendor/x/v.sv", 2}}))
      << renamed;
  // Taking in `hw/vendor/x` as an open document there would raises the scope to `hw`, and `w.sv` comes along;
  // `sw` stays out.
  EXPECT_EQ(session.end_of_scan("tarvex-index-2"), "5 files indexed");
  EXPECT_THAT(session.logged(3),
              testing::Contains("tarvex: 2 files outside the index spell `fifo`; indexed 3 more files to rename it "
                                "there too"));
  session.client.shut_down();
}

// A file that spells the name but that the index cannot hold, here for a byte that is no UTF-8, would keep naming a
// module that no longer exists.
TEST(ServerRenameScope, AFileThatCannotBeIndexedRefusesTheRename) {
  const support::TempDir dir;
  write_design(dir, "// caf\xe9\nmodule v(input logic clk);\n  fifo f2(.clk(clk));\nendmodule\n");
  Session session(dir);
  const Json refused = session.rename(3, 3, "queue");
  ASSERT_TRUE(refused.contains("error")) << refused;
  EXPECT_EQ(refused["error"]["code"], -32803);
  EXPECT_EQ(refused["error"]["message"],
            "tarvex: `fifo` is also spelled in " + dir.absolute("hw/vendor/x/v.sv") +
                ", which tarvex could not take into its index, so a rename here would only be half a rename.");
  session.client.shut_down();
}

// The index leaves out a file over `index.maxFileSize`, so nothing the index knows leads a rename to it; one that
// spells the name would be left naming a package that no longer exists, in either scope.
TEST(ServerRenameScope, AFileLeftOutForItsSizeRefusesTheRename) {
  const std::string padding = "// " + std::string(300, 'x') + "\n";
  for (const std::string scope : {"folder", "workspace"}) {
    const support::TempDir dir({{".git/HEAD", ""},
                                {"lib/p.sv", "package p;\n  localparam int A = 1;\nendpackage\n"},
                                {"rtl/m.sv", "module m;\n  localparam int B = p::A;\nendmodule\n"},
                                {"big/big.sv", padding + "module big;\n  localparam int C = p::A;\nendmodule\n"},
                                {"gen/huge.sv", padding + "module huge;\n  localparam int D = p::A;\nendmodule\n"},
                                {"gen/other.sv", padding + "module other;\nendmodule\n"}});
    LanguageClient client;
    client.initialize({{"capabilities", {{"workspace", {{"configuration", true}}}}},
                       {"rootUri", file_uri(dir.absolute(""))},
                       {"initializationOptions", {{"storagePath", dir.absolute(".git/cache")}}}});
    const Json configuration = client.server_request("workspace/configuration");
    client.send({{"jsonrpc", "2.0"},
                 {"id", configuration["id"]},
                 {"result", Json::array({{{"index", {{"scope", scope}, {"maxFileSize", 200}}}}})}});
    const std::string m = file_uri(dir.absolute("rtl/m.sv"));
    client.notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", m},
                                             {"languageId", "systemverilog"},
                                             {"version", 1},
                                             {"text", "module m;\n  localparam int B = p::A;\nendmodule\n"}}}});
    Json params = position_params(m, 1, 21);
    params["newName"] = "q";
    client.request(2, "textDocument/rename", params);
    const Json refused = client.response(2);
    EXPECT_EQ(refused.value("error", Json::object()).value("message", ""),
              "tarvex: `p` is also spelled in big/big.sv, which tarvex leaves out of its index as larger than "
              "`index.maxFileSize`, so a rename here would only be half a rename.")
        << scope << refused;
    // A name that no file left out spells renames as before.
    params = position_params(m, 0, 7);
    params["newName"] = "m2";
    client.request(3, "textDocument/rename", params);
    const Json renamed = client.response(3);
    EXPECT_TRUE(renamed.contains("result")) << scope << renamed;
    client.shut_down();
  }
}

}  // namespace
}  // namespace cli::server_rename_scope
