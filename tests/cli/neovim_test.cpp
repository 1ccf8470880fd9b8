// Neovim's built-in client against the real server.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <sys/wait.h>

#include "tests/support/temp_dir.hpp"

namespace cli::neovim {
namespace {

using testing::HasSubstr;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What one of the client scripts did with the project in `dir`: whether it ended well, and the steps it wrote.
struct Run {
  bool ok;
  std::string text;
};

Run run_script(const support::TempDir& dir, const std::string& script) {
  const std::string result = dir.absolute("result");
  const std::string command = "XDG_CACHE_HOME='" + dir.absolute("cache") +
                              "' TARVEX_SERVER='" TARVEX_BIN_DIR "/tarvex-server' PROJECT_DIR='" + dir.absolute("") +
                              "' RESULT_FILE='" + result + "' nvim --headless --clean -u NONE -c 'luafile " +
                              TARVEX_CLIENTS_DIR "/" + script + "' </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, read_file(result)};
}

// The configuration README.md gives for Neovim is the one this test starts the server with.
TEST(Neovim, ReadmeShowsTheConfigurationTheTestUses) {
  const std::string configuration = read_file(TARVEX_CLIENTS_DIR "/init.lua");
  ASSERT_FALSE(configuration.empty());
  EXPECT_THAT(read_file(TARVEX_README), HasSubstr("```lua\n" + configuration + "```\n"));
}

TEST(Neovim, SeesAnErrorAndSeesItCleared) {
  support::TempDir dir;
  const std::string result = dir.absolute("result");
  const std::string command = "XDG_CACHE_HOME='" + dir.absolute("cache") +
                              "' PATH='" TARVEX_BIN_DIR ":'\"$PATH\" EXAMPLE_FILE='" TARVEX_EXAMPLES_DIR
                              "/rtl/byte_fifo.sv' RESULT_FILE='" +
                              result +
                              "' nvim --headless --clean -u '" TARVEX_CLIENTS_DIR
                              "/init.lua' -c 'luafile " TARVEX_CLIENTS_DIR "/neovim.lua' </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  const std::string text = read_file(result);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  EXPECT_THAT(text, HasSubstr("saw an error\nerror: "));
  EXPECT_THAT(text, HasSubstr("saw the error cleared\nsaw the same server attached to the second buffer\n"
                              "saw the fifo's ports offered\nport clk sorts as 0clk\n"));
  EXPECT_THAT(text, HasSubstr("saw the fifo's declaration\ndefinition at byte_fifo.sv:2:7\n"));
  EXPECT_THAT(text, HasSubstr("saw the fifo's references\nreferences byte_fifo.sv:2 uart.sv:8 uart.sv:"));
  EXPECT_THAT(text, HasSubstr("saw the fifo's hover\nhover **module** — declared in `byte_fifo.sv:2`\n"
                              "saw the server stopped\n"));
}

// A rename reaches the closed file that declares the module, and a quick fix, a format, a typed `;` and a formatted
// selection change the buffer.
TEST(Neovim, RenamesAcrossTheProjectAndAppliesAQuickFix) {
  support::TempDir dir({{"rtl/leaf.sv", "module leaf(input logic a);\nendmodule\n"},
                        {"rtl/top.sv",
                         "module top(input logic a);\n  leaf u1(.a(a));\n  leaf u2(.a(a));\n"
                         "  logic spare_wire;   \nendmodule\n"}});
  const auto [ok, text] = run_script(dir, "neovim_edits.lua");
  EXPECT_TRUE(ok) << text;
  EXPECT_THAT(text, HasSubstr("saw the module renamed in both files\n"));
  EXPECT_THAT(text, HasSubstr("title: tarvex: "));
  EXPECT_THAT(text, HasSubstr("saw the blanks removed\n"));
  EXPECT_THAT(text, HasSubstr("saw the buffer formatted as the command line does\n"));
  EXPECT_THAT(text, HasSubstr("saw the caret after the `;`\n"));
  EXPECT_THAT(text, HasSubstr("saw the selection laid out as the command line does\n"));
  EXPECT_THAT(text, HasSubstr("saw the caret on its line\n"));
}

// Asked while the index is built, from the document just opened: every answer is the whole of it.
TEST(Neovim, ReferencesAskedWhileTheIndexIsBuiltHoldThemAll) {
  constexpr int Generated = 2000;
  support::TempDir dir({{"leaf.sv", "module leaf(input logic a);\nendmodule\n"},
                        {"top/top.sv", "module top(input logic a);\n  leaf u(.a(a));\nendmodule\n"}});
  for (int n = 0; n < Generated; ++n) {
    const std::string name = "g" + std::to_string(n);
    dir.write("gen/" + name + ".sv", "module " + name + "(input logic a);\n  leaf u(.a(a));\nendmodule\n");
  }
  const auto [ok, text] = run_script(dir, "neovim_references.lua");
  ASSERT_TRUE(ok) << text;
  // The declaration, the instance in top.sv and one in each generated file.
  const std::string all = "references " + std::to_string(Generated + 2);
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_THAT(line, testing::StartsWith("asked ")) << text;
  EXPECT_NE(line, "asked 1") << "no request was asked while the index was built";
  while (std::getline(lines, line)) EXPECT_EQ(line, all) << text;
}

// A module that forty files instantiate is renamed, the edit applied as Neovim applies it and every file written:
// the server publishes each open document's diagnostics about once for all of that, not once for each message.
TEST(Neovim, RenamesAModuleManyFilesUseAndIsAnsweredAfterOnePassOverThem) {
  constexpr int Users = 40;
  support::TempDir dir(
      {{"rtl/leaf.sv", "module leaf(input logic a);\nendmodule\n"},
       {"rtl/top.sv", "module top(input logic a);\n  leaf u1(.a(a));\n  logic spare;   \nendmodule\n"}});
  for (int user = 0; user < Users; ++user) {
    const std::string name = "user" + std::to_string(user);
    dir.write("rtl/" + name + ".sv", "module " + name + "(input logic a);\n  leaf u1(.a(a));\nendmodule\n");
  }
  const auto [ok, text] = run_script(dir, "neovim_rename.lua");
  ASSERT_TRUE(ok) << text;
  EXPECT_THAT(text, HasSubstr("saw the renamed module's hover\nfiles " + std::to_string(Users + 2) + "\n"));
  EXPECT_THAT(dir.read("rtl/user7.sv"), HasSubstr("  cell u1("));
  const std::size_t at = text.find("publications ");
  ASSERT_NE(at, std::string::npos) << text;
  // Each of the files, the first alone and then all of them once, and a few more for the timing of Neovim's own
  // messages; one publication for each document at each message would be well over a thousand.
  EXPECT_LE(std::stoi(text.substr(at + 13)), 3 * (Users + 2)) << text;
}

// Neovim sends no file events: a file replaced behind the editor's back, as `sed -i` replaces it, is read again by the
// look at the disk that a save owes, and published; one moved is neither answered from its old place nor missed at its
// new one once a document is saved; and a file written and opened is the project's at once.
TEST(Neovim, FollowsFilesMadeAndMovedWithoutFileEvents) {
  support::TempDir dir({{"rtl/top.sv", "module top;\n  leaf u_leaf ();\n  logic spare;   \nendmodule\n"},
                        {"rtl/leaf.sv", "module leaf;\nendmodule\n"},
                        {"rtl/sub/notes.txt", "no sources here\n"}});
  const auto [ok, text] = run_script(dir, "neovim_disk.lua");
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(text,
            "saw the server ready\n"
            "at the start: definition rtl/leaf.sv line 1, declared in rtl/leaf.sv\n"
            "saw the save published\n"
            "replaced and top saved: definition rtl/leaf.sv line 6, declared in rtl/leaf.sv\n"
            "leaf_extra declared in rtl/leaf.sv\n"
            "saw the old place named nowhere once moved\n"
            "saw the save published\n"
            "top saved: definition rtl/sub/leaf2.sv line 6, declared in rtl/sub/leaf2.sv\n"
            "made and opened: definition rtl/leaf3.sv line 1, declared in rtl/leaf3.sv\n"
            "saw the server stopped\n");
}

// Neovim sends no file events, so each save and open owes a look at the folders. A request right after either is
// answered from the index as it stands, not after that look, which strace holds on one folder for a second; what the
// look finds (a file replaced behind the editor's back) is published when it ends.
TEST(Neovim, ARequestRightAfterASaveOrAnOpenWaitsNotForTheLookAtTheDisk) {
  support::TempDir dir({{"rtl/top.sv", "module top;\n  logic x;\n  leaf u_leaf (.a(x));\nendmodule\n"},
                        {"rtl/leaf.sv", "module leaf;\nendmodule\n"},
                        {"rtl/other.sv", "module other;\nendmodule\n"}});
  // More folders than one step of the look takes, after the one held.
  std::filesystem::create_directories(dir.absolute("rtl/a_hold"));
  for (int n = 0; n < 400; ++n) std::filesystem::create_directories(dir.absolute("rtl/z/f" + std::to_string(n)));
  const auto [ok, text] = run_script(dir, "neovim_look.lua");
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(text,
            "saw the server ready\n"
            "right after the save: leaf_extra declared in \n"
            "saw the look's finding published\n"
            "after that: leaf_extra declared in rtl/leaf.sv\n"
            "right after the open: leaf_more declared in \n"
            "saw the look's finding published\n"
            "after that: leaf_more declared in rtl/leaf.sv\n"
            "saw the server stopped\n");
}

// A document that no workspace folder holds brings the files beside it into the index, not the many files two levels
// above it nor those below its folder, which may be all of /tmp; so does one whose workspace folder is taken away while
// it is open. Only a configuration above it makes a project of its folders. Its own findings come first.
TEST(Neovim, ADocumentOutsideTheWorkspaceIndexesItsOwnFolderAlone) {
  constexpr int Far = 2000;
  support::TempDir dir({{"ws/top.sv", "module top;\n  leaf u_leaf ();\nendmodule\n"},
                        {"ws/leaf.sv", "module leaf;\nendmodule\n"},
                        {"ws/pkg.sv", "package pkg;\nendpackage\n"},
                        {"scratch/a/mid.sv", "module mid;\nendmodule\n"},
                        {"scratch/a/b/x.sv", "module x;\n  logic spare;   \nendmodule\n"},
                        {"scratch/a/b/near.sv", "module near;\nendmodule\n"},
                        {"scratch/a/b/deep/below_x.sv", "module below_x;\nendmodule\n"},
                        {"held/c/d/y.sv", "module y;\n  logic spare;   \nendmodule\n"},
                        {"held/c/d/e/below_y.sv", "module below_y;\nendmodule\n"},
                        {"proj/tarvex.toml", ""},
                        {"proj/rtl/w.sv", "module w;\nendmodule\n"},
                        {"proj/lib/deep/below_w.sv", "module below_w;\nendmodule\n"}});
  for (int n = 0; n < Far; ++n) {
    const std::string name = std::to_string(n);
    dir.write("scratch/far_" + name + ".sv", "module far_" + name + ";\nendmodule\n");
    dir.write("held/up_" + name + ".sv", "module up_" + name + ";\nendmodule\n");
  }
  const auto [ok, text] = run_script(dir, "neovim_scope.lua");
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(text,
            "saw the server ready\n"
            "y.sv in a workspace folder: below_y y\n"
            "x.sv outside: below_y near x y\n"
            "published x.sv, indexed, published y.sv\n"
            "w.sv in a project: below_w below_y near w x y\n"
            "y.sv's folder taken away: below_w near w x y\n"
            "saw the server stopped\n");
}

// A start keeps the cached records of its own scope only: after a session on two workspace folders, one on the
// first alone leaves the second's records out of the cache file, which grew with them.
TEST(Neovim, AStartOnFewerFoldersLeavesTheOthersOutOfTheIndexCache) {
  support::TempDir dir({{"small/a.sv", "module a;\n  logic spare;   \nendmodule\n"},
                        {"chip/core/c.sv", "module c;\n  logic spare;   \nendmodule\n"}});
  for (int n = 0; n < 50; ++n) {
    dir.write("chip/core/u" + std::to_string(n) + ".sv", "module u" + std::to_string(n) + ";\nendmodule\n");
  }
  const auto [ok, text] = run_script(dir, "neovim_cache.lua");
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(text,
            "saw small/a.sv indexed\n"
            "saw chip/core/c.sv indexed\n"
            "saw the server stopped\n"
            "after both folders: small yes, chip yes\n"
            "saw small/a.sv indexed\n"
            "saw the server stopped\n"
            "after small alone: small yes, chip no\n");
}

// The editor goes on typing after it asked for a formatting: the answer, made for the text it was asked about, is
// refused as content modified instead of being applied over the line typed since.
TEST(Neovim, AFormattingAnsweredAfterTheNextChangeIsRefusedAndTheTextKept) {
  support::TempDir dir({{"rtl/r.sv", "module r;\nlogic a;\nassign   a = 1'b0;\nendmodule\n"}});
  const auto [ok, text] = run_script(dir, "neovim_typing.lua");
  EXPECT_TRUE(ok) << text;
  EXPECT_THAT(text, HasSubstr("saw the formatting answered\ncode -32801\nsaw the line typed kept\n"
                              "saw the buffer formatted as the command line does\n"));
}

}  // namespace
}  // namespace cli::neovim
