// The read tools through the program's pipes: confinement, freshness between calls, and the index cache.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_mcp/session.hpp"

namespace tarvex_mcp {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

TEST(ToolsOverPipes, PathsOutsideTheRootsAreRefused) {
  const support::TempDir dir({{"root/a.sv", "module a; endmodule\n"},
                              {"root2/b.sv", "module b; endmodule\n"},
                              {"x.sv", "module x; endmodule\n"},
                              {"out/y.sv", "module y; endmodule\n"}});
  dir.link("root/link.sv", dir.absolute("x.sv"));
  dir.link("root/outdir", dir.absolute("out"));
  const auto before = fs::last_write_time(dir.absolute("root/a.sv"));
  pipes::Session session({"--root", dir.absolute("root"), "--read-only"}, dir.absolute("err"));
  EXPECT_THAT(session.call("outline", {{"file", "a.sv"}}), StartsWith("module a  1\n"));
  const std::string outside = "resolves outside every root; tarvex-mcp only reads inside its roots.";
  for (const std::string& path :
       std::vector<std::string>{"../x.sv", dir.absolute("x.sv"), dir.absolute("root/../x.sv"), "link.sv", "outdir/y.sv",
                                "../root2/b.sv", dir.absolute("root2/b.sv")}) {
    EXPECT_EQ(session.call("outline", {{"file", path}}), "error: `" + path + "` " + outside) << path;
  }
  EXPECT_EQ(session.call("outline", {{"file", std::string("a.sv\0", 5)}}),
            "error: `" + std::string("a.sv\0", 5) + "` does not exist under any root.");
  const json::Json escaped = session.request("resources/read", {{"uri", "tarvex://file/%2E%2E%2Fx.sv/outline"}});
  EXPECT_EQ(json::write(escaped),
            R"({"code":-32002,"message":"resource not found: tarvex://file/%2E%2E%2Fx.sv/outline (`../x.sv` )" +
                outside + ")\"}");
  EXPECT_THAT(session.call("format", {{"files", "a.sv"}}),
              HasSubstr("unknown tool: format (the server runs --read-only)"));
  EXPECT_THAT(session.call("rename", {{"name", "a"}, {"new_name", "b"}}), HasSubstr("(the server runs --read-only)"));
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(dir.read("root/a.sv"), "module a; endmodule\n");
  EXPECT_EQ(fs::last_write_time(dir.absolute("root/a.sv")), before);
  EXPECT_THAT(dir.names("root"), testing::UnorderedElementsAre("a.sv", "link.sv", "outdir"));
}

TEST(ToolsOverPipes, EveryCallSeesTheDiskOfItsMoment) {
  const support::TempDir dir(
      {{".git/HEAD", ""}, {"top.sv", "module top; endmodule\n"}, {"gone.sv", "module gone; endmodule\n"}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  EXPECT_EQ(session.call("hierarchy", json::Json::object()),
            "2 files, 2 modules, 2 top\ngone gone.sv:1\ntop top.sv:1\n");
  // The same size within the same second, a deletion and a new file.
  dir.write("top.sv", "module pot; endmodule\n");
  fs::remove(dir.absolute("gone.sv"));
  dir.write("new.sv", "module fresh; top u (); endmodule\n");
  EXPECT_EQ(session.call("hierarchy", json::Json::object()),
            "2 files, 2 modules, 2 top\nfresh new.sv:1\npot top.sv:1\n");
  EXPECT_EQ(session.call("hierarchy", {{"root", "fresh"}}), "fresh new.sv:1\n  u: top new.sv:1 (not indexed)\n");
  EXPECT_EQ(session.call("find", {{"name", "pot"}}), "module pot top.sv:1\n");
  EXPECT_EQ(session.call("find", {{"name", "gone"}}), "error: no declaration named `gone`.");
  dir.write("top.sv", "module top; endmodule\n");
  EXPECT_EQ(session.call("find", {{"name", "top"}}), "module top top.sv:1\n");
}

TEST(ToolsOverPipes, ALaterRunTakesTheCaches) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"rtl/top.sv", "module top; core u (); endmodule\n"},
                              {"rtl/core.sv", "module core; endmodule\n"}});
  const std::vector<std::string> arguments = {"--root", dir.absolute("rtl"), "--index-cache", dir.absolute("cache"),
                                              "--verbose"};
  const std::string tree = "top top.sv:1\n  u: core top.sv:1\n";
  const auto run = [&] {
    pipes::Session session(arguments, dir.absolute("err"));
    const std::string answer = session.call("hierarchy", {{"root", "top"}});
    EXPECT_EQ(session.finish(), 0);
    return answer;
  };
  EXPECT_EQ(run(), tree);
  EXPECT_THAT(dir.read("err"), HasSubstr("tarvex-mcp: indexed 2 files in "));
  EXPECT_THAT(dir.read("err"), HasSubstr(" ms (0 from the editor's cache, 0 from its own)\n"));
  EXPECT_THAT(dir.read("err"),
              HasSubstr("tarvex-mcp: wrote 2 records to " + dir.absolute("cache/index-cache-mcp") + "\n"));
  EXPECT_EQ(run(), tree);
  EXPECT_THAT(dir.read("err"), HasSubstr(" ms (0 from the editor's cache, 2 from its own)\n"));
  EXPECT_THAT(dir.read("err"), Not(HasSubstr("wrote"))) << "the cache held exactly what it would write";

  // The editor's server keeps the same lines in its own file; a damaged line costs only its file's analysis.
  std::string lines = dir.read("cache/index-cache-mcp");
  fs::remove(dir.absolute("cache/index-cache-mcp"));
  lines[lines.rfind('\t') - 2] ^= 1;
  dir.write("cache/index-cache", lines);
  EXPECT_EQ(run(), tree);
  EXPECT_THAT(dir.read("err"), HasSubstr(" ms (1 from the editor's cache, 0 from its own)\n"));
}

}  // namespace
}  // namespace tarvex_mcp
