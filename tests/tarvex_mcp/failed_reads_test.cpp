// Reads that fail for a moment, made to fail by the system call tracer: a file the load could not read is read
// again when a tool needs it, an edit that still cannot read it refuses and writes nothing, and a format names it.
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "json/json.hpp"
#include "tests/support/program.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp {
namespace {

bool runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// `a.sv` declares `a`; `b.sv` declares `b` and instantiates `a`; `c.sv` instantiates `b`.
class FailedReads : public testing::Test {
 protected:
  void SetUp() override {
    // Another system's build runs through an emulator, which the tracer would trace in its place.
    if (const char* runner = std::getenv("TARVEX_RUNNER"); runner != nullptr && *runner != '\0')
      GTEST_SKIP() << "the program runs through " << runner;
    if (!runs("strace -qq -o /dev/null true") || !runs("taskset -c 0 true"))
      GTEST_SKIP() << "strace or taskset cannot run here";
  }

  // The text of each tool call's reply, "error: " before a failed one. The program runs on one processor, so
  // every read is its server thread's, and the first `failures` opens of `file` fail with `error`, by default as
  // when the process is out of descriptors.
  std::vector<std::string> answers(int failures, const std::vector<json::Json>& calls, const std::string& file = "c.sv",
                                   const std::string& error = "EMFILE") {
    std::string input = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"
                        "\n";
    for (std::size_t at = 0; at < calls.size(); ++at) {
      input +=
          json::write({{"jsonrpc", "2.0"}, {"id", at + 1}, {"method", "tools/call"}, {"params", calls[at]}}) + "\n";
    }
    dir.write(".in", input);
    const std::string root = std::filesystem::canonical(dir.absolute("")).string();
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 taskset -c 0 strace -f -qq -o /dev/null -P '" + root + "/" + file +
        "' -e trace=openat -e inject=openat:error=" + error + ":when=1.." + std::to_string(failures) + " " +
        support::shell_command(support::program_command("TARVEX_MCP", TARVEX_MCP)) + " --root '" + root + "' <'" +
        dir.absolute(".in") + "' >'" + dir.absolute(".out") + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> texts;
    std::istringstream lines(dir.read(".out"));
    std::string line;
    std::getline(lines, line);  // `initialize`
    while (std::getline(lines, line)) {
      const auto reply = json::parse(line);
      if (!reply || !(*reply)["result"].contains("content")) {
        texts.push_back("rpc: " + line);
        continue;
      }
      const json::Json& result = (*reply)["result"];
      const std::string& text = result["content"][0]["text"].get_ref<const std::string&>();
      texts.push_back(result["isError"].get<bool>() ? "error: " + text : text);
    }
    return texts;
  }

  support::TempDir dir{{".git/HEAD", ""},
                       {"a.sv", "module a;\nendmodule\n"},
                       {"b.sv", "module b;\n  a u_a ();\nendmodule\n"},
                       {"c.sv", "module c;\n  b u_b ();\nendmodule\n"}};
};

const json::Json Rename{{"name", "rename"}, {"arguments", {{"name", "b"}, {"new_name", "b2"}}}};

TEST_F(FailedReads, TheLoadReadsAFileAgainAndTheRenameReachesIt) {
  // The load's second look reads it, and the rename reaches it.
  EXPECT_EQ(answers(1, {Rename}), std::vector<std::string>{"renamed 2 sites in 2 files\n"});
  EXPECT_EQ(dir.read("c.sv"), "module c;\n  b2 u_b ();\nendmodule\n");
}

TEST_F(FailedReads, ARenameThatStillCannotReadTheFileRefusesUntilItCan) {
  EXPECT_EQ(answers(3, {Rename, Rename}),
            (std::vector<std::string>{"error: `c.sv` (skipped: Too many open files) cannot be read now (Too many open "
                                      "files), so it may reference `b`; tarvex-mcp will not edit around a file it "
                                      "cannot index; nothing written.",
                                      "renamed 2 sites in 2 files\n"}));
  EXPECT_EQ(dir.read("b.sv"), "module b2;\n  a u_a ();\nendmodule\n");
  EXPECT_EQ(dir.read("c.sv"), "module c;\n  b2 u_b ();\nendmodule\n");
}

TEST_F(FailedReads, AFormatNamesTheFileItCouldNotRead) {
  const json::Json format{{"name", "format"}, {"arguments", {{"files", "*.sv"}}}};
  const json::Json outline{{"name", "outline"}, {"arguments", {{"file", "c.sv"}}}};
  EXPECT_EQ(answers(2, {format, outline, format}),
            (std::vector<std::string>{"error: formatted 2 files (2 unchanged)\nnot formatted: c.sv (Too many open "
                                      "files)\n",
                                      "module c  1–3\n  instance u_b  2\n", "formatted 3 files (3 unchanged)\n"}));
}

// A file left as it is because its configuration could not be read fails the answer, whatever the others did.
TEST_F(FailedReads, AFormatFailsForAFileWhoseConfigurationCouldNotBeRead) {
  dir.write("rtl/tarvex.toml", "[format]\n");
  dir.write("rtl/d.sv", "module d;\nendmodule\n");
  for (const auto& [error, reason] : {std::pair{"EIO", "Input/output error"}, {"EACCES", "Permission denied"}}) {
    for (const bool fix : {false, true}) {
      SCOPED_TRACE(std::string(error) + (fix ? " with fix" : ""));
      const json::Json format{{"name", "format"}, {"arguments", {{"files", "**/*.sv"}, {"fix", fix}}}};
      const std::string root = std::filesystem::canonical(dir.absolute("")).string();
      EXPECT_EQ(answers(1, {format}, "rtl/tarvex.toml", error),
                std::vector<std::string>{"error: formatted 3 files (3 unchanged)\nnot formatted: rtl/d.sv (" + root +
                                         "/rtl/tarvex.toml: " + reason + ")\n"});
    }
  }
}

}  // namespace
}  // namespace tarvex_mcp
