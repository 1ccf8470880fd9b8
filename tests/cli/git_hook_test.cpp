// The pre-commit hook that the README gives, taken from it as it is written there, commits through git itself.
#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include "tests/cli/shell.hpp"

namespace cli::git_hook {
namespace {

using testing::_;
using testing::HasSubstr;

std::string read_file(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// The script of the first shell block after the README names `.git/hooks/pre-commit`.
std::string readme_hook() {
  const std::string readme = read_file(TARVEX_README);
  const std::size_t named = readme.find("`.git/hooks/pre-commit`");
  const std::string opening = "```sh\n";
  const std::size_t start = readme.find(opening, named);
  const std::size_t end = readme.find("```\n", start + opening.size());
  if (named == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
  return readme.substr(start + opening.size(), end - start - opening.size());
}

// A repository in `repo/` with the hook installed, that knows nothing of the user's own git settings.
class HookedRepository : public Project {
 public:
  HookedRepository() {
    write("repo/.git-hook", readme_hook());
    git("git init -q . && mv .git-hook .git/hooks/pre-commit && chmod +x .git/hooks/pre-commit");
  }

  Outcome git(const std::string& commands) const {
    return run(
        "cd repo && export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=a "
        "GIT_AUTHOR_EMAIL=a@example.com GIT_COMMITTER_NAME=a GIT_COMMITTER_EMAIL=a@example.com && " +
        commands);
  }
};

const std::string Formatted = "typedef logic [3:0] nibble_t;\n";
const std::string Unformatted = "typedef  logic [3:0] nibble_t;\n";
// Formatted, with a finding, and then without it.
const std::string Faulty = "module a;\n  defparam u.P = 1;\nendmodule\n";
const std::string Mended = "module a;\nendmodule\n";

TEST(GitHook, JudgesTheStagedTextOfEveryName) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  ASSERT_THAT(readme_hook(), HasSubstr("tarvex"));

  struct Case {
    std::string what;
    std::string name;
    std::string staged;
    std::string working;  // what the file holds once it was staged
    bool accepted;
  };
  for (const Case& test : {
           Case{"unformatted text staged, the working copy formatted", "a.svh", Unformatted, Formatted, false},
           Case{"formatted text staged, the working copy not", "a.svh", Formatted, Unformatted, true},
           Case{"a finding staged, the working copy without it", "a.svh", Faulty, Mended, false},
           Case{"a name with a blank", "s p.svh", Formatted, Formatted, true},
           Case{"a name that git quotes", "n\xc3\xbc.svh", Formatted, Formatted, true},
           Case{"unformatted text under a name with a blank", "s p.svh", Unformatted, Unformatted, false},
           Case{"no Verilog file", "notes.txt", Unformatted, Unformatted, true},
       }) {
    SCOPED_TRACE(test.what);
    const HookedRepository repository;
    repository.write("repo/" + test.name, test.staged);
    ASSERT_EQ(repository.git("git add -A").code, 0);
    repository.write("repo/" + test.name, test.working);

    const Outcome committed = repository.git("git commit -q -m change");
    EXPECT_EQ(committed.code == 0, test.accepted) << testing::PrintToString(committed);
    const Outcome head = repository.git("git show 'HEAD:" + test.name + "'");
    if (test.accepted) {
      EXPECT_EQ(head.out, test.staged);
    } else {
      EXPECT_NE(head.code, 0) << "something was committed";
    }
  }
}

// The hook checks one file at a time: the project's waivers, which other files need, must not refuse the commit,
// with a location or without one. A check of the whole project still tells of those that waive nothing.
TEST(GitHook, WaiversForFilesNotStagedLetACommitThrough) {
  if (std::system("git --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  const HookedRepository repository;
  repository.write("repo/tarvex.toml", "[lint]\nwaivers = [\"lint/waivers.txt\"]\n");
  repository.write("repo/lint/waivers.txt",
                   "waive --rule=posix-eof\nwaive --rule=line-length --location=gen/*.sv\nwaive --rule=no-tabs\n");
  repository.write("repo/old.sv", "module old;\nendmodule");
  repository.write("repo/gen/regs.sv", "module regs;\n  // " + std::string(110, 'x') + "\nendmodule\n");
  // From before the hook, which would have the formatter end old.sv with a newline.
  ASSERT_EQ(repository.git("git add -A && git commit -q --no-verify -m old").code, 0);

  for (const auto& [name, module] : {std::pair{"fresh.sv", "fresh"}, std::pair{"gen/ok.sv", "ok"}}) {
    repository.write(std::string("repo/") + name, fmt::format("module {};\nendmodule\n", module));
    const Outcome committed = repository.git(fmt::format("git add {0} && git commit -q -m {0}", name));
    EXPECT_EQ(committed.code, 0) << testing::PrintToString(committed);
  }
  EXPECT_THAT(repository.git("tarvex check ."),
              Exits(1, "lint/waivers.txt:3:1: style: unused waiver for `no-tabs` [unused-waiver]\n", _));
}

}  // namespace
}  // namespace cli::git_hook
