// Renaming as the servers ask for it: the checks beyond the sources a caller chose.
#include <gmock/gmock.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/drive/rename.hpp"

namespace vlog_refactor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Project;

std::vector<std::string> unread_files(const RefactorEdit& edit) {
  std::vector<std::string> files;
  for (const Warning& warning : edit.warnings) {
    if (warning.kind == Warning::Kind::MacroNotRead) files.push_back(warning.file.display());
  }
  return files;
}

// A file of the project that spells the name only inside a macro invocation is told of when the caller chose not to
// read it, and only then.
TEST(DriveRename, TellsOfMacroInvocationsInFilesNotRead) {
  const Project project{
      {"a.sv", "`define TOUCH(x) (x)\nmodule a;\n  wire v = `TOUCH(w);\nendmodule\n"},
      {"m.sv", "module m;\n  wire w;\n  assign w = 1'b0;\nendmodule\n"},
      {"z.sv", "module z;\n  wire q = `TOUCH(w);\nendmodule\n"},
  };
  const scope::Scope whole = scope::Scope::build(project.sources);
  const drive::UnreadMacros check{&whole.index(), "w"};
  const std::span<const scope::Source> only_m(&project.sources[1], 1);
  const std::uint32_t offset = project.at("m.sv", "w");

  trace::RenameTrace trace;
  const auto narrow = drive::rename(
      {.sources = only_m, .path = base::Path("m.sv"), .offset = offset, .new_name = "k", .unread_macros = check},
      trace);
  ASSERT_TRUE(narrow) << narrow.error();
  EXPECT_THAT(unread_files(*narrow), ElementsAre("a.sv", "z.sv"));
  EXPECT_EQ(narrow->warnings.back().sentence,
            "`w` also appears inside a macro invocation in z.sv, which this rename did not read; check it by hand — a "
            "macro argument cannot be edited.");
  EXPECT_GT(trace.parses, 0u);

  const auto wide = drive::rename({.sources = project.sources,
                                   .path = base::Path("m.sv"),
                                   .offset = offset,
                                   .new_name = "k",
                                   .unread_macros = check},
                                  trace);
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_THAT(unread_files(*wide), IsEmpty());

  const auto unchecked =
      drive::rename({.sources = only_m, .path = base::Path("m.sv"), .offset = offset, .new_name = "k"}, trace);
  ASSERT_TRUE(unchecked) << unchecked.error();
  EXPECT_THAT(unread_files(*unchecked), IsEmpty());
}

}  // namespace
}  // namespace vlog_refactor
