#include <nlohmann/json.hpp>

#include "tests/cli/shell.hpp"

namespace cli::format {
namespace {

using testing::_;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

const std::string Untidy = "module m;\nwire   a;\nassign a=1;\nendmodule\n";
const std::string Tidy = "module m;\n  wire a;\n  assign a = 1;\nendmodule\n";
const std::string TidyBy4 = "module m;\n    wire a;\n    assign a = 1;\nendmodule\n";
const std::string Broken = "module m;\n  assign = 1;\nendmodule\n";

TEST(Format, RewritesOnlyWhatChanges) {
  const Project project{{"a.sv", Untidy}, {"rtl/b.v", Untidy}, {"rtl/c.svh", Tidy}, {"rtl/notes.txt", Untidy}};
  std::filesystem::create_hard_link("rtl/c.svh", "twin");
  EXPECT_THAT(project.run("tarvex ."), Exits(0, "", "2 files reformatted, 1 file left unchanged\n"));
  EXPECT_EQ(project.read("a.sv") + project.read("rtl/b.v") + project.read("rtl/notes.txt"), Tidy + Tidy + Untidy);
  EXPECT_TRUE(std::filesystem::equivalent("rtl/c.svh", "twin"));
}

// A link back up the tree, or to `/`, would format the machine; a link elsewhere is followed.
TEST(Format, ALinkToADirectoryAboveIsNotWalked) {
  const Project project{{"ws/a.sv", Untidy}, {"ws/sub/b.sv", Tidy}, {"sibling/s.sv", Untidy}, {"lib/l.sv", Untidy}};
  project.link("ws/slash", "/");
  project.link("ws/sub/up", "../..");
  project.link("ws/lib", "../lib");
  EXPECT_THAT(project.run("tarvex --no-cache --check ws"),
              Exits(1, "would reformat: ws/a.sv\nwould reformat: ws/lib/l.sv\n",
                    "2 files would be reformatted, 1 file left unchanged\n"));
}

TEST(Format, TheOtherModesWriteNothing) {
  const Project project{{"a.sv", Untidy}, {"b.sv", Tidy}};
  const std::string diff = "--- a.sv\n+++ a.sv\n@@ -1,4 +1,4 @@\n module m;\n-wire   a;\n-assign a=1;\n" +
                           std::string("+  wire a;\n+  assign a = 1;\n endmodule\n");
  const std::string summary = "1 file would be reformatted, 1 file left unchanged\n";
  EXPECT_THAT(project.run("tarvex --no-cache --check a.sv b.sv"), Exits(1, "would reformat: a.sv\n", summary));
  EXPECT_THAT(project.run("tarvex --no-cache --diff --check a.sv b.sv"), Exits(1, diff, summary));
  EXPECT_THAT(project.run("tarvex --no-cache --check b.sv"), Exits(0, "", "1 file left unchanged\n"));
  EXPECT_THAT(project.run("tarvex --stdout a.sv b.sv"), Exits(0, Tidy + Tidy, ""));
  EXPECT_THAT(project.run("tarvex --stdout --check a.sv"), Exits(1, Tidy, ""));
  EXPECT_EQ(project.read("a.sv"), Untidy);
  EXPECT_THAT(project.names(), ElementsAre(".git", "a.sv", "b.sv"));
}

TEST(Format, TheDiffOfANameWithBlanksOrQuotesApplies) {
  const Project project{{"a b.sv", Untidy}, {"rtl/c d.sv", Untidy}, {"rtl/e\tf.sv", Untidy}, {"g\"h\\.sv", Untidy}};
  EXPECT_THAT(project.run("tarvex --diff 'a b.sv' 'g\"h\\.sv' | patch -sp0 && cat 'a b.sv' 'g\"h\\.sv'"),
              Exits(0, Tidy + Tidy, "2 files would be reformatted\n"));
  EXPECT_THAT(project.run("tarvex --diff rtl | (cd rtl && patch -sp1) && cat rtl/*"),
              Exits(0, Tidy + Tidy, "2 files would be reformatted\n"));
}

// The headers name each file from the current directory, as `patch -p0` and `git apply -p0` both take it: git
// refuses a `.` among the names, which a walk of `.` puts before each.
TEST(Format, TheDiffAppliesAtLevelZeroWithPatchAndWithGit) {
  struct Case {
    std::string arguments;
    std::string applied;  // what core/alu.sv and top.sv then hold
  };
  for (const std::string apply : {"patch -sp0", "git apply -p0"}) {
    for (const Case& test : {
             Case{".", Tidy + Tidy},
             Case{"./core", Tidy + Untidy},
             Case{"core/./alu.sv ./top.sv", Tidy + Tidy},
             Case{"top.sv", Untidy + Tidy},
         }) {
      SCOPED_TRACE(apply + " of " + test.arguments);
      const Project project{{"core/alu.sv", Untidy}, {"top.sv", Untidy}};
      EXPECT_THAT(
          project.run("tarvex --diff " + test.arguments + " 2>/dev/null | " + apply + " && cat core/alu.sv top.sv"),
          Exits(0, test.applied, ""));
    }
  }
}

// A name that is not UTF-8 is written as its bytes wherever a tool reads it back; JSON, which holds only UTF-8, shows
// it with U+FFFD and gives the bytes beside it.
TEST(Format, ANameThatIsNotUtf8CanBeFoundFromWhatIsPrinted) {
  const Project project{{"a/bad\377name.sv", Untidy}, {"b/bad\377name.sv", "module m;\n\twire a;\nendmodule\n"}};
  EXPECT_THAT(project.run("tarvex --check a"), Exits(1, "would reformat: a/bad\377name.sv\n", _));
  EXPECT_THAT(project.run("tarvex check --select no-tabs b"), Exits(1, StartsWith("b/bad\377name.sv:2:1: "), _));
  EXPECT_THAT(
      project.run("tarvex --check --output-format json a"),
      Exits(1, HasSubstr("\"filename\":\"a/bad\uFFFDname.sv\",\"filename_bytes\":\"612f626164ff6e616d652e7376\""), _));
  EXPECT_THAT(project.run("tarvex --diff a | patch -sp0 && cat a/*"), Exits(0, Tidy, "1 file would be reformatted\n"));
}

TEST(Format, StandardInput) {
  const Project project{{"a.sv", Untidy}, {"latin1.sv", "// \xE9"}, {"wide/tarvex.toml", "indent = 4"}};
  EXPECT_THAT(project.run("tarvex - <a.sv"), Exits(0, Tidy, ""));
  EXPECT_THAT(project.run("cat a.sv | tarvex --stdin-filename wide/new.sv -"), Exits(0, TidyBy4, ""));
  EXPECT_THAT(project.run("tarvex --check --stdout - <a.sv"), Exits(1, "would reformat: <stdin>\n", ""));
  EXPECT_THAT(project.run("tarvex --diff --stdin-filename x.sv - <a.sv"), Exits(1, StartsWith("--- x.sv\n"), ""));
  EXPECT_THAT(project.run("tarvex - <a.sv | tarvex --check -"), Exits(0, "", ""));
  EXPECT_THAT(project.run("echo 'module' | tarvex -"), Exits(2, "", StartsWith("error: <stdin>: parse error: ")));
  EXPECT_THAT(
      project.run("tarvex --check --output-format json - <latin1.sv"),
      Exits(2, HasSubstr(R"("filename":"<stdin>","status":"error")"), "error: reading stdin: not UTF-8 text\n"));
}

TEST(Format, LinesLeaveTheRestAlone) {
  const Project project{{"a.sv", Untidy}};
  EXPECT_THAT(project.run("tarvex --lines 9 --lines ' 3 - 3' a.sv"), Exits(0, "", "1 file reformatted\n"));
  EXPECT_EQ(project.read("a.sv"), "module m;\nwire   a;\n  assign a = 1;\nendmodule\n");
  EXPECT_THAT(project.run("tarvex --check a.sv"), Exits(1, _, _));
}

TEST(Format, JsonReport) {
  const Project project{{"a.sv", Untidy}, {"b\"\t\x1B\xFF.sv", Tidy}, {"c.sv", Tidy}, {"d.sv", "\xFF"}};
  project.run("tarvex c.sv");
  EXPECT_THAT(project.run("tarvex --output-format json --check *.sv"),
              Exits(2,
                    R"({"status":"error","exit_code":2,"summary":{"changed":1,"unchanged":2,"cached":1,"errors":1},)"
                    R"("files":[{"filename":"a.sv","status":"would-reformat","cached":false,"error":null},)"
                    R"({"filename":"b\"\t\u001b�.sv","filename_bytes":"6222091bff2e7376","status":"unchanged",)"
                    R"("cached":false,"error":null},)"
                    R"({"filename":"c.sv","status":"cached","cached":true,"error":null},)"
                    R"({"filename":"d.sv","status":"error","cached":false,"error":)"
                    R"({"category":"io-error","line":null,"column":null,"message":"not UTF-8 text"}}]})"
                    "\n",
                    StartsWith("error: d.sv: not UTF-8 text\n")));

  const auto report = [&](const std::string& arguments) {
    return nlohmann::json::parse(project.run("tarvex --output-format json " + arguments).out);
  };
  EXPECT_EQ(report("--check a.sv")["exit_code"], 1);
  EXPECT_EQ(report("a.sv")["status"], "reformatted");
  EXPECT_EQ(report("a.sv")["status"], "ok");
  for (const auto& [text, category] : {std::pair(Broken, "parse-error"), {"\n  /* open", "lex-error"}}) {
    project.write("a.sv", text);
    const nlohmann::json error = report("a.sv")["files"][0]["error"];
    EXPECT_EQ(error["category"], category);
    EXPECT_EQ(error["line"], 2);
    EXPECT_EQ(error["column"], 10);
  }
}

TEST(Inputs, ArgumentsComeBeforeFilelistsAndEachFileOnce) {
  const Project project{
      {"a.sv", Untidy},           {"rtl/b.sv", Untidy},  {"rtl/c.sv", Untidy},
      {"gen/listed.txt", Untidy}, {".gitignore", "gen"}, {"sim/all.f", "../$GEN/listed.txt gone.sv\n../a.sv -f all.f"},
  };
  project.link("rtl/again.sv", "../a.sv");
  project.link("rtl/loop", ".");
  project.link("rtl/same.sv", "b.sv");
  EXPECT_THAT(project.run("mkfifo rtl/pipe.sv; GEN=gen tarvex --check -f sim/all.f rtl/c.sv ./a.sv rtl"),
              Exits(1,
                    "would reformat: rtl/c.sv\nwould reformat: ./a.sv\nwould reformat: rtl/b.sv\n"
                    "would reformat: gen/listed.txt\n",
                    MatchesRegex("warning: sim/all.f:1: sim/gone.sv: .*\nwarning: sim/all.f:2: .* cycle; ignored\n"
                                 "4 files would be reformatted\n")));
  // One walk alone: a link to a file that it reaches is passed over, one to a file outside it is followed.
  EXPECT_THAT(project.run("tarvex --check rtl"),
              Exits(1, "would reformat: rtl/again.sv\nwould reformat: rtl/b.sv\nwould reformat: rtl/c.sv\n",
                    "3 files would be reformatted\n"));
  // A filelist alone may name a file twice.
  EXPECT_THAT(project.run("echo 'a.sv ./a.sv' >twice.f; tarvex --check -f twice.f"),
              Exits(1, "would reformat: a.sv\n", "1 file would be reformatted\n"));
  EXPECT_THAT(project.run("tarvex a.sv -f gone.f"), Exits(2, "", StartsWith("error: gone.f: ")));
}

TEST(Inputs, ExcludesAndIgnoreFilesFilterOnlyWalks) {
  const Project project{
      {"tarvex.toml", R"(exclude = ["build"])"},
      {".gitignore", "*.v"},
      {"a.v", Untidy},
      {"a_tb.sv", Untidy},
      {"build/b.sv", Untidy},
  };
  const auto files = [&](const std::string& arguments) {
    return project.run("tarvex --check " + arguments + " | cut -d' ' -f3 | xargs").out;
  };
  EXPECT_EQ(files("."), "./a_tb.sv\n");
  EXPECT_EQ(files(". --exclude '*_tb.sv' --no-gitignore"), "./a.v\n");
  EXPECT_EQ(files(". --no-config"), "./a_tb.sv ./build/b.sv\n");
  EXPECT_EQ(files("a.v build --exclude a.v"), "a.v build/b.sv\n");
}

TEST(Inputs, EachFileHasItsOwnConfiguration) {
  const Project project{
      {"tarvex.toml", "[format]\nstyle = \"ansi\""}, {"a.sv", Untidy}, {"ip/.tarvex.toml", ""}, {"ip/b.sv", Untidy}};
  EXPECT_THAT(project.run("tarvex --stdout ."), Exits(0, TidyBy4 + Tidy, ""));
  EXPECT_THAT(project.run("tarvex --stdout --indent 4 ."), Exits(0, TidyBy4 + TidyBy4, ""));
  EXPECT_THAT(project.run("tarvex --stdout --no-config ."), Exits(0, Tidy + Tidy, ""));

  project.write("ip/.tarvex.toml", "\nindent = 9");
  EXPECT_THAT(
      project.run("tarvex ."),
      Exits(2, "", "error: " + project.absolute("ip/.tarvex.toml:2: `indent` must be between 1 and 8, found 9\n")));
  EXPECT_EQ(project.read("a.sv"), Untidy);
}

TEST(Cache, VouchesOnlyForTheSameTextAndSettings) {
  const Project project{{"a.sv", Untidy}};
  const std::string from_cache = "1 file left unchanged, 1 file from cache\n";
  const std::pair<const char*, std::string> steps[] = {
      {"tarvex --check a.sv", "1 file would be reformatted\n"},
      {"tarvex --check a.sv", "1 file would be reformatted\n"},
      {"tarvex a.sv", "1 file reformatted\n"},
      {"tarvex a.sv", from_cache},
      {"tarvex --no-cache a.sv", "1 file left unchanged\n"},
      {"tarvex --cache-dir other a.sv", "1 file left unchanged\n"},
      {"tarvex --cache-dir other a.sv", from_cache},
      {"tarvex --cache-dir a.sv/impossible a.sv", "1 file left unchanged\n"},
      {"tarvex --check --indent 3 a.sv", "1 file would be reformatted\n"},
      {"printf '[format]\\nalignment = \"always\"' >tarvex.toml; tarvex a.sv", "1 file left unchanged\n"},
      {"printf '\\377' >>.tarvex_cache/cache; tarvex a.sv", "1 file left unchanged\n"},
      {"tarvex a.sv", from_cache},
      {"echo >>a.sv; tarvex a.sv", "1 file reformatted\n"},
      // Neither a FIFO nor a device in the cache's place is read or written: the run goes without a cache.
      {"rm .tarvex_cache/cache; mkfifo .tarvex_cache/cache; tarvex a.sv", "1 file left unchanged\n"},
      {"test -p .tarvex_cache/cache && rm .tarvex_cache/cache && ln -s /dev/null .tarvex_cache/cache; tarvex a.sv",
       "1 file left unchanged\n"},
      {"test -L .tarvex_cache/cache && tarvex a.sv", "1 file left unchanged\n"},
  };
  for (const auto& [command, summary] : steps) EXPECT_EQ(project.run(command).err, summary) << command;
}

TEST(Failure, AFileThatFailsKeepsItsBytesAndTheOthersGoOn) {
  const std::string large = repeated(Untidy, 100);
  const Project project{
      {"broken.sv", Broken}, {"fine.sv", Untidy}, {"large.sv", large}, {"latin1.sv", "// \xE9"}, {"locked.sv", Untidy}};
  project.link("unreadable.sv", "/proc/self/mem");
  // To `large.sv`, the limit on file sizes is a full disk. Offsets into `huge.sv` would not fit 32 bits.
  constexpr std::uintmax_t FourGiB = std::uintmax_t{1} << 32;
  EXPECT_THAT(project.run("chmod a-w locked.sv; truncate -s 4G huge.sv; ulimit -f 2; tarvex --no-cache ."),
              Exits(2, "",
                    MatchesRegex("error: ./broken.sv: parse error: 2:10: .*\n"
                                 "error: ./huge.sv: file too large\n"
                                 "error: ./large.sv: .*\n"
                                 "error: ./latin1.sv: not UTF-8 text\n"
                                 "error: ./locked.sv: .*/locked.sv is read-only\n"
                                 "error: ./unreadable.sv: .*\n"
                                 "1 file reformatted, 6 files failed to format\n")));
  EXPECT_EQ(project.read("broken.sv") + project.read("large.sv") + project.read("locked.sv"), Broken + large + Untidy);
  EXPECT_EQ(std::filesystem::file_size("huge.sv"), FourGiB);
  EXPECT_EQ(project.read("fine.sv"), Tidy);
  EXPECT_EQ(project.names().size(), 8) << "a temporary file was left";
}

TEST(Failure, RunningOutOfMemoryFailsOnlyItsFile) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "AddressSanitizer cannot start under a limit on memory";
#endif
  const Project project{{"fine.sv", Untidy}, {"huge.sv", std::string(20'000'000, ';')}};
  EXPECT_THAT(project.run("ulimit -v 400000; tarvex --threads 1 ."),
              Exits(2, "",
                    "error: ./huge.sv: out of memory while formatting\n"
                    "1 file reformatted, 1 file failed to format\n"));
}

TEST(Failure, AKilledRunLeavesEachFileOldOrNew) {
  const Project project{{"model.sv", repeated(Untidy, 300)}};
  const std::string untidy = project.read("model.sv");
  const std::string tidy = project.run("tarvex --stdout model.sv").out;
  constexpr int Files = 24;
  // From before the first write to about the end of the run.
  for (const char* moment : {"0.002", "0.01", "0.02", "0.03", "0.045", "0.06"}) {
    for (int i = 0; i < Files; ++i) project.write("rtl/" + std::to_string(i) + ".sv", untidy);
    // In the foreground `timeout` waits until the program is gone. Otherwise it kills itself along with it and
    // the shell goes on while a thread of the program may still finish a rename after the files were read.
    project.run(std::string("(timeout --foreground -s KILL ") + moment + " tarvex --threads 4 rtl; true) 2>/dev/null");
    int left = 0;
    for (int i = 0; i < Files; ++i) {
      const std::string text = project.read("rtl/" + std::to_string(i) + ".sv");
      EXPECT_TRUE(text == untidy || text == tidy) << "killed after " << moment << " s, file " << i;
      left += text == untidy;
    }
    // Nor does the cache vouch for a file that was not written.
    EXPECT_EQ(project.run("tarvex --check rtl | wc -l").out, std::to_string(left) + "\n") << moment;
  }
}

TEST(Failure, LostOutputIsNoSuccess) {
  const Project project{{"a.sv", Tidy}, {"large.sv", repeated(Untidy, 5000)}};
  EXPECT_THAT(project.run("tarvex - <a.sv >/dev/full"), Exits(2, "", MatchesRegex("error: writing stdout: [^\n]*\n")));
  EXPECT_THAT(project.run("(tarvex --diff .; echo $? >&2) | true"), Exits(0, "", "2\n"));
  EXPECT_THAT(project.read(".tarvex_cache/cache"), EndsWith("\t./a.sv\n"));
}

TEST(Threads, TheirNumberChangesNothing) {
  const Project project;
  for (int i = 0; i < 40; ++i) project.write(std::to_string(i) + ".sv", repeated(i % 7 ? Untidy : Broken, 1 + i));
  const Outcome alone = project.run("tarvex --diff --threads 1 . 2>&1");
  EXPECT_THAT(alone, Exits(2, EndsWith("34 files would be reformatted, 6 files failed to format\n"), ""));
  EXPECT_THAT(project.run("tarvex --diff --threads 100000 . 2>&1"), Exits(2, alone.out, ""));
}

}  // namespace
}  // namespace cli::format
