// A write of several files that another program could not end is finished before the command line or the language
// server reads the files it touches.
#include "tests/support/interrupted_write.hpp"

#include <filesystem>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/cli/shell.hpp"

namespace cli::interrupted_write {
namespace {

using testing::HasSubstr;
using testing::Not;

// Every file of the rename holds its new text, and nothing of the write is left.
void expect_finished(const support::TempDir& dir) {
  for (const support::Rewrite& rewrite : support::port_rename()) EXPECT_EQ(dir.read(rewrite.path), rewrite.after);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.absolute(""))) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.ends_with(".tarvex-tmp") || name.starts_with(".tarvex-write.")) << name;
  }
}

// In the folder walked, or in a folder below it that was the writer's root.
TEST(InterruptedWrite, TheCommandLineFinishesItBeforeItReadsTheFiles) {
  for (const std::string journal_in : {"", "rtl/"}) {
    SCOPED_TRACE(journal_in);
    const Project project;
    const std::uint32_t process = support::ended_process();
    support::leave_interrupted_write(project, process, support::port_rename(), support::Moment::Replacing, 1);
    const std::string journal = ".tarvex-write." + std::to_string(process) + ".0";
    std::filesystem::rename(project.absolute(journal), project.absolute(journal_in + journal));
    const Outcome outcome = project.run("tarvex check --select unknown-port .");
    EXPECT_THAT(outcome,
                Exits(0, Not(HasSubstr("unknown-port")),
                      HasSubstr("warning: finished an interrupted write of 3 files, 2 of them replaced now\n")));
    expect_finished(project);
  }
}

void expect_the_language_server_finishes_it(const std::string& journal_in) {
  const Project dir;
  const std::uint32_t process = support::ended_process();
  support::leave_interrupted_write(dir, process, support::port_rename(), support::Moment::Replacing, 1);
  const std::string journal = ".tarvex-write." + std::to_string(process) + ".0";
  std::filesystem::rename(dir.absolute(journal), dir.absolute(journal_in + journal));
  LanguageClient client;
  client.initialize(progress_client_params(dir.absolute(""), dir.absolute("storage"), {{"configuration", true}}));
  scan_whole_workspace(client);
  // It is said before the scan reads the files.
  std::vector<std::string> said;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") != "window/logMessage") continue;
    const std::string text = message["params"]["message"];
    if (text.find("interrupted write") != std::string::npos) said.push_back(text);
  }
  EXPECT_THAT(said, testing::ElementsAre("tarvex: finished an interrupted write of 3 files, 2 of them replaced now"));
  // The index holds the module as it is now.
  const std::string user = support::port_rename()[0].after;
  client.notify("textDocument/didOpen", {{"textDocument",
                                          {{"uri", file_uri(dir.absolute("rtl/a_top.sv"))},
                                           {"languageId", "systemverilog"},
                                           {"version", 1},
                                           {"text", user}}}});
  const Json diagnostics = client.diagnostics_for(file_uri(dir.absolute("rtl/a_top.sv")));
  EXPECT_THAT(diagnostics.dump(), Not(HasSubstr("unknown-port")));
  client.shut_down();
  // The server writes its index image behind its scan's end, through a file of its own that is gone once it ends.
  expect_finished(dir);
}

// At the workspace's root, or in a folder below it that was the writer's root, which only the scan's walk meets.
TEST(InterruptedWrite, TheLanguageServerFinishesItBeforeItsScan) {
  for (const std::string journal_in : {"", "rtl/"}) {
    SCOPED_TRACE(journal_in);
    expect_the_language_server_finishes_it(journal_in);
  }
}

}  // namespace
}  // namespace cli::interrupted_write
