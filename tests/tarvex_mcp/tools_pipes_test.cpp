// The tools through the program's pipes: confinement, freshness between calls, the index cache and all-or-nothing
// edits.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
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

// Shared IP often lies outside the project: the files a filelist names are read by every tool alike, wherever they
// are, and written by none outside the roots. Any other file outside them stays refused.
TEST(ToolsOverPipes, TheFilesOfTheFilelistAreReadWhereverTheyAre) {
  const support::TempDir dir({{"root/.git/HEAD", ""},
                              {"root/files.f", "a.sv\n../outside/secret.sv\n"},
                              {"root/a.sv", "module a; secret u (); endmodule\n"},
                              {"outside/secret.sv", "module secret;\n\twire   w;\nendmodule\n"},
                              {"outside/other.sv", "module other; endmodule\n"}});
  pipes::Session session({"--root", dir.absolute("root"), "--filelist", dir.absolute("root/files.f")},
                         dir.absolute("err"));
  const std::string secret = dir.absolute("outside/secret.sv");
  EXPECT_EQ(session.call("hierarchy", {{"root", "a"}}), "a a.sv:1\n  u: secret a.sv:1\n");
  EXPECT_EQ(session.call("find", {{"name", "secret"}}), "module secret " + secret + ":1\n");
  for (const std::string& path : {std::string("../outside/secret.sv"), secret}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(session.call("outline", {{"file", path}}),
              "module secret  1\u2013"
              "3\n  net w  2\n");
    EXPECT_EQ(session.call("read", {{"item", "w"}, {"file", path}}), secret + ":2\nwire   w;\n");
    EXPECT_THAT(session.call("check", {{"file", path}}), HasSubstr(secret + ":2:1 style tab character"));
    EXPECT_EQ(session.call("format", {{"files", path}}),
              "error: `" + secret + "` is outside every root; tarvex-mcp only writes inside its roots.");
    EXPECT_EQ(session.call("edit_item", {{"file", path}, {"op", "delete"}, {"item", "w"}}),
              "error: `" + secret + "` is outside every root; tarvex-mcp only writes inside its roots.");
  }
  const std::string refused =
      "resolves outside every root and is no file of the filelist; tarvex-mcp only reads inside its roots and the "
      "files of its filelist.";
  for (const std::string& path :
       {std::string("../outside/other.sv"), dir.absolute("outside/other.sv"), std::string("../outside/none.sv")}) {
    EXPECT_EQ(session.call("outline", {{"file", path}}), "error: `" + path + "` " + refused) << path;
    EXPECT_EQ(session.call("read", {{"item", "other"}, {"file", path}}), "error: `" + path + "` " + refused) << path;
  }
  EXPECT_EQ(session.finish(), 0);
  EXPECT_EQ(dir.read("outside/secret.sv"), "module secret;\n\twire   w;\nendmodule\n");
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

// A filelist that cannot be read, named on the command line or in the configuration, leaves every tool and
// resource answering why, not a walk of the whole root that the filelist never named; once it reads, it is taken.
TEST(ToolsOverPipes, AFilelistThatCannotBeReadIsTheAnswer) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"a.sv", "module a; endmodule\n"},
                              {"b.sv", "module b; endmodule\n"},
                              {"cfg/tarvex.toml", "filelist = \"missing.f\"\n"},
                              {"cfg/.git/HEAD", ""},
                              {"cfg/c.sv", "module c; endmodule\n"}});
  const struct {
    std::vector<std::string> arguments;
    std::string filelist;
  } cases[] = {{{"--root", dir.absolute(""), "--filelist", dir.absolute("missing.f")}, dir.absolute("missing.f")},
               {{"--root", dir.absolute("cfg")}, dir.absolute("cfg/missing.f")}};
  for (const auto& [arguments, filelist] : cases) {
    pipes::Session session(arguments, dir.absolute("err"));
    const std::string problem =
        "cannot read the filelist " + filelist + ": No such file or directory; tarvex-mcp indexes no file without it.";
    EXPECT_EQ(session.call("hierarchy", json::Json::object()), "error: " + problem);
    EXPECT_EQ(session.call("find", {{"name", "a"}}), "error: " + problem);
    EXPECT_EQ(json::write(session.request("resources/read", {{"uri", "tarvex://overview"}})),
              json::write({{"code", -32002}, {"message", "resource not found: tarvex://overview (" + problem + ")"}}));
    dir.write(filelist.substr(dir.absolute("").size()), filelist.ends_with("cfg/missing.f") ? "c.sv\n" : "b.sv\n");
    EXPECT_THAT(session.call("hierarchy", json::Json::object()), StartsWith("1 file, 1 module, 1 top\n"));
    EXPECT_EQ(session.finish(), 0);
    EXPECT_THAT(dir.read("err"), HasSubstr("tarvex-mcp: " + problem + "\n"));
  }
}

// A filelist that names nothing that can be read is the answer of every tool, in the command line's words for each
// entry; once some entries read, the tools answer from them and name the entries left out.
TEST(ToolsOverPipes, AFilelistThatNamesNothingReadableIsTheAnswer) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"alu.sv", "module alu; endmodule\n"},
                              {"core.f", "${TARVEX_UNSET_CORE_DIR}/alu.sv\ntop.sv\n-timescale 1ns/1ps\n"}});
  pipes::Session session({"--root", dir.absolute(""), "--filelist", dir.absolute("core.f")}, dir.absolute("err"));
  const std::string core = dir.absolute("core.f");
  const std::string unset = core + ":1: `$TARVEX_UNSET_CORE_DIR` is not set; `${TARVEX_UNSET_CORE_DIR}/alu.sv` ignored";
  const std::string timescale = core + ":3: unknown option `-timescale 1ns/1ps`; ignored";
  const std::string problem = "error: the filelist " + core + " names no file that could be read: " + unset + "; " +
                              core + ":2: " + dir.absolute("top.sv") + ": No such file or directory; " + timescale +
                              "; tarvex-mcp indexes no file without one.";
  EXPECT_EQ(session.call("check", json::Json::object()), problem);
  EXPECT_EQ(session.call("hierarchy", json::Json::object()), problem);
  EXPECT_EQ(session.call("find", {{"name", "alu"}}), problem);
  EXPECT_EQ(session.call("outline", {{"file", "alu.sv"}}), problem);
  dir.write("top.sv", "module top; endmodule\n");
  const std::string left_out = "left out: " + unset + "\nleft out: " + timescale + "\n";
  EXPECT_EQ(session.call("check", json::Json::object()), "ok\n" + left_out);
  EXPECT_EQ(session.call("hierarchy", json::Json::object()), "1 file, 1 module, 1 top\ntop top.sv:1\n" + left_out);
  EXPECT_EQ(session.call("find", {{"name", "alu"}}), "error: no declaration named `alu`.\n" + left_out);
  EXPECT_EQ(session.finish(), 0);
}

// The agent names every entry the command line warns of, the options it does not read among them: `b` may well be
// declared in what `-F` and `-y` point to.
TEST(ToolsOverPipes, EveryEntryTheCommandLineWarnsOfIsLeftOutByName) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"top.f", "a.sv\n-F sub/sub.f\n-y sub\nmissing.sv\n"},
                              {"a.sv", "module a; b u (); endmodule\n"},
                              {"sub/sub.f", "b.sv\n"},
                              {"sub/b.sv", "module b; endmodule\n"}});
  const std::string top = dir.absolute("top.f");
  const std::string entries[] = {top + ":2: unknown option `-F sub/sub.f`; ignored",
                                 top + ":3: unknown option `-y sub`; ignored",
                                 top + ":4: " + dir.absolute("missing.sv") + ": No such file or directory"};
  const std::string command = "cd '" + dir.absolute("") + "' && '" TARVEX "' check -f " + top + " 2>warned";
  ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
  std::string left_out;
  for (const std::string& entry : entries) {
    EXPECT_THAT(dir.read("warned"), HasSubstr("warning: " + entry + "\n"));
    left_out += "left out: " + entry + "\n";
  }
  pipes::Session session({"--root", dir.absolute(""), "--filelist", top}, dir.absolute("err"));
  EXPECT_EQ(session.call("hierarchy", {{"root", "a"}}), "a a.sv:1\n  u: b a.sv:1 (not indexed)\n" + left_out);
  EXPECT_EQ(session.call("find", {{"name", "b"}}), "error: no declaration named `b`.\n" + left_out);
  EXPECT_EQ(session.finish(), 0);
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

namespace tarvex_mcp {
namespace {

// A rename over three files through the pipes: an obstacle in the last one leaves every byte and no temporary
// file; without it all three change and keep their modes. `format` then leaves nothing to do the second time.
// A message quotes only the start of a long text it was given, and says how long the whole was.
TEST(ToolsOverPipes, LongInputIsQuotedCut) {
  const support::TempDir dir({{".git/HEAD", ""}, {"top.sv", "module top; endmodule\n"}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  const std::string long_text(5'000'000, 'n');
  const std::string cut = "… (5000000 bytes)";
  const std::pair<std::string, json::Json> calls[] = {
      {"tools/call", {{"name", "find"}, {"arguments", {{"name", long_text}}}}},
      {"tools/call", {{"name", "hierarchy"}, {"arguments", {{"root", long_text}}}}},
      {"tools/call", {{"name", "outline"}, {"arguments", {{"file", long_text}}}}},
      {"tools/call", {{"name", "find"}, {"arguments", {{long_text, 1}}}}},
      {"tools/call", {{"name", long_text}, {"arguments", json::Json::object()}}},
      {"resources/read", {{"uri", long_text}}},
      {long_text, json::Json::object()},
  };
  for (const auto& [method, params] : calls) {
    const std::string answer = json::write(session.request(method, params));
    EXPECT_LT(answer.size(), 1000u) << method.substr(0, 20) << " " << json::write(params).substr(0, 60);
    EXPECT_THAT(answer, HasSubstr(cut)) << answer.substr(0, 300);
  }
  // A value of the wrong type is quoted as it was written.
  const std::string mistyped = session.call("find", {{"name", json::Json::array({long_text})}});
  EXPECT_LT(mistyped.size(), 1000u);
  EXPECT_THAT(mistyped, HasSubstr("… (5000004 bytes)"));
}

// A path of a great many components is refused before the disk is asked, and one the system could take is looked
// up by its directories without climbing them one at a time.
TEST(ToolsOverPipes, APathLongerThanTheSystemTakesIsRefusedAtOnce) {
  const support::TempDir dir({{".git/HEAD", ""}, {"a/top.sv", "module top; endmodule\n"}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "a/";
  const std::string refusal = "error: `" + deep.substr(0, 100) + "… (200004 bytes)` is too long for a path; the " +
                              "system takes fewer than 4096 bytes.";
  const std::pair<std::string, json::Json> calls[] = {
      {"outline", {{"file", deep + "x.sv"}}},
      {"read", {{"item", "top"}, {"file", deep + "x.sv"}}},
      {"check", {{"file", deep + "x.sv"}}},
      {"edit_item", {{"op", "delete"}, {"item", "top"}, {"file", deep + "x.sv"}}},
  };
  for (const auto& [tool, arguments] : calls) EXPECT_EQ(session.call(tool, arguments), refusal) << tool;

  const std::string shallower = deep.substr(0, 2'000) + "x.sv";
  EXPECT_EQ(session.call("outline", {{"file", shallower}}),
            "error: `" + shallower.substr(0, 100) + "… (2004 bytes)` does not exist under any root.");
  EXPECT_THAT(session.call("outline", {{"file", "a/top.sv"}}), StartsWith("module top  1"));
}

// A name that is no printable text is shown as its file URI, on one line, and taken back as it was shown; other
// names are shown as they are, `%` and all.
TEST(ToolsOverPipes, NamesThatAreNoPrintableTextAreShownSoThatTheyAreTakenBack) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"bad\nname.sv", "module nl; endmodule\n"},
                              {"bad\xFF\xFE.sv", "module inv; endmodule\n"},
                              {"tab\tc1\xC2\x85.sv", "module ctl; endmodule\n"},
                              {"ok%41 \xC3\xBC.sv", "module ok; endmodule\n"}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  const std::string root = "file://" + dir.absolute("");
  const std::string newline = root + "bad%0Aname.sv", invalid = root + "bad%FF%FE.sv",
                    controls = root + "tab%09c1%C2%85.sv";
  EXPECT_EQ(session.call("hierarchy", json::Json::object()), "4 files, 4 modules, 4 top\nctl " + controls + ":1\ninv " +
                                                                 invalid + ":1\nnl " + newline +
                                                                 ":1\nok ok%41 \xC3\xBC.sv:1\n");
  EXPECT_EQ(session.call("find", {{"name", "inv"}}), "module inv " + invalid + ":1\n");
  for (const auto& [shown, module] :
       {std::pair{newline, "nl"}, {invalid, "inv"}, {controls, "ctl"}, {std::string("ok%41 \xC3\xBC.sv"), "ok"}}) {
    EXPECT_EQ(session.call("outline", {{"file", shown}}), fmt::format("module {}  1\n", module)) << shown;
    EXPECT_EQ(session.call("read", {{"item", module}, {"file", shown}}),
              fmt::format("{}:1\nmodule {}; endmodule\n", shown, module))
        << shown;
  }
  EXPECT_EQ(session.call("outline", {{"file", root + "bad%0Aother.sv"}}),
            "error: `" + root + "bad%0Aother.sv` does not exist under any root.");
}

TEST(EditsOverPipes, ARenameWritesAllFilesOrNone) {
  const std::string long_name = std::string(247, 'z') + ".sv";
  const support::TempDir dir({{".git/HEAD", ""},
                              {"a.sv", "module leaf (input p); endmodule\n"},
                              {"b.sv", "module mid; wire p; leaf u (.p); endmodule\n"},
                              {"c.sv", "module top; wire p; leaf u (.p(p)); endmodule\n"}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  const std::string rename_p = "leaf.p";
  fs::permissions(dir.absolute("c.sv"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(session.call("rename", {{"name", rename_p}, {"new_name", "q"}}),
            "error: `c.sv` is read-only; nothing written.");
  fs::permissions(dir.absolute("c.sv"), fs::perms::owner_read | fs::perms::owner_write);
  fs::rename(dir.absolute("c.sv"), dir.absolute(long_name));
  const std::string refused = session.call("rename", {{"name", rename_p}, {"new_name", "q"}});
  EXPECT_THAT(refused, StartsWith("error: written 0 of 3: nothing; failed on `" + long_name + "`: "));
  EXPECT_EQ(dir.read("a.sv"), "module leaf (input p); endmodule\n");
  EXPECT_EQ(dir.read("b.sv"), "module mid; wire p; leaf u (.p); endmodule\n");
  EXPECT_THAT(dir.names(""), testing::UnorderedElementsAre(".git", "a.sv", "b.sv", long_name, "err"));

  fs::rename(dir.absolute(long_name), dir.absolute("c.sv"));
  EXPECT_EQ(session.call("rename", {{"name", rename_p}, {"new_name", "q"}}),
            "renamed 3 sites in 3 files\n"
            "warning: `u` at b.sv:1 connected `p` by the shorthand `.p`; wrote `.q(p)` so it still binds the same "
            "net.\n");
  EXPECT_EQ(dir.read("a.sv"), "module leaf (input q); endmodule\n");
  EXPECT_EQ(dir.read("b.sv"), "module mid; wire p; leaf u (.q(p)); endmodule\n");
  EXPECT_EQ(dir.read("c.sv"), "module top; wire p; leaf u (.q(p)); endmodule\n");
  EXPECT_EQ(fs::status(dir.absolute("c.sv")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(session.call("find", {{"name", "leaf.q"}, {"refs", true}}), "port q a.sv:1\n  b.sv:1\n  c.sv:1\n");

  EXPECT_EQ(session.call("format", {{"files", "*.sv"}}), "formatted 3 files (0 unchanged)\n");
  EXPECT_EQ(session.call("format", {{"files", "*.sv"}}), "formatted 3 files (3 unchanged)\n");
}

}  // namespace
}  // namespace tarvex_mcp
