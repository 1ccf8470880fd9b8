// Organizing imports: what is sorted, what is deleted, and the uses no reference records.
#include "vlog_refactor/imports.hpp"

#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"

namespace vlog_refactor::imports {
namespace {

using testing::Project;

const std::string Packages =
    "package a;\n  typedef logic x;\n  typedef logic y;\nendpackage\n"
    "package b;\n  typedef logic z;\nendpackage\n"
    "package p;\n  typedef logic w;\n  typedef logic v;\nendpackage\n";

std::string organized(std::string_view module, std::string_view word = "m") {
  const Project project{{"pkg.sv", Packages}, {"m.sv", std::string(module)}};
  const auto result = organize(project.sources, base::Path("m.sv"), project.at("m.sv", word));
  if (!result) return "refused: " + result.error();
  return project.applied(result->edit).at("m.sv");
}

TEST(OrganizeImports, SortsTheRunAndDropsWhatNothingUses) {
  struct Case {
    std::string_view before, after;
  };
  const Case cases[] = {
      {"module m;\n  import b::*;\n  // x\n  import a::x;\n  z s;\n  x t;\nendmodule\n",
       "module m;\n  // x\n  import a::x;\n  import b::*;\n  z s;\n  x t;\nendmodule\n"},
      {"module m;\n  import a::y;\n  import a::x;\n  import b::*;\n  x t;\n  y u;\nendmodule\n",
       "module m;\n  import a::x;\n  import a::y;\n  x t;\n  y u;\nendmodule\n"},
      {"module m;\n  import a::x;\n  import a::x;\n  x t;\nendmodule\n",
       "module m;\n  import a::x;\n  x t;\nendmodule\n"},
      {"module m;\n  wire q;\n  import a::x;\nendmodule\n", "module m;\n  wire q;\nendmodule\n"},
      {"module m;\n  import a::x;\n  import b::*;\n  x t;\n  z s;\nendmodule\n",
       "refused: these imports are already sorted, and every one of them is used."},
      {"module m;\n  import a::x; wire w;\nendmodule\n",
       "refused: the import on line 2 shares its line with something else; tarvex organizes imports written one per "
       "line, so it made no edits."},
      {"module m;\n  import a::x; // kept\nendmodule\n",
       "refused: `import a::x` is unused, but it carries a comment tarvex would have to delete with it; delete the "
       "comment first and tarvex will remove the line."},
  };
  for (const Case& c : cases) EXPECT_EQ(organized(c.before), c.after) << c.before;
}

// An import that only an `export`, a `.*` or verbatim text uses is no unused import.
TEST(OrganizeImports, KeepsImportsThatNoReferenceRecords) {
  const std::string_view kept[] = {
      "package m;\n  import p::*;\n  export p::*;\nendpackage\n",
      "module m;\n  import p::*;\n  sub s (.*);\nendmodule\nmodule sub(input w);\nendmodule\n",
      "module m;\n  import p::*;\n  specify\n    specparam t = w;\n  endspecify\nendmodule\n",
  };
  for (const std::string_view text : kept) {
    EXPECT_EQ(organized(text), "refused: these imports are already sorted, and every one of them is used.") << text;
  }
  // Verbatim text uses a name only as a whole word.
  EXPECT_EQ(organized("module m;\n  import p::*;\n  specify\n    specparam t = w2 + $v;\n  endspecify\nendmodule\n"),
            "module m;\n  specify\n    specparam t = w2 + $v;\n  endspecify\nendmodule\n");
}

TEST(OrganizeImports, PackagesNamedAtTheCursor) {
  const std::string text = "module m;\n  import b::*;\n  import a::x, b::z;\n  wire w;\nendmodule\n";
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  EXPECT_EQ(imported_packages_in(parse.file.items, 0, text, text.find("b::*")), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(imported_packages_in(parse.file.items, 0, text, text.find("wire")).empty());
  EXPECT_TRUE(imported_packages_in(parse.file.items, 1, text, text.find("b::*")).empty());
}

}  // namespace
}  // namespace vlog_refactor::imports
