// docs/limits.md promises that a legal construct which tarvex cannot read leaves its file as it is, with a parse
// error from both commands, and says what to write instead.
#include <fstream>
#include <sstream>

#include "tests/cli/shell.hpp"

namespace cli::limits {
namespace {

using testing::_;
using testing::HasSubstr;

struct Limit {
  std::string listed;   // as the page writes it
  std::string refused;  // a file that holds it
  std::string instead;  // that file as the page suggests
};

TEST(Limits, WhatThePageListsIsRefusedAndWhatItSuggestsIsRead) {
  std::ostringstream page;
  page << std::ifstream(TARVEX_LIMITS_DOC, std::ios::binary).rdbuf();
  const std::string declared = "module m;\n  wire [7:0] w;\nendmodule\n";
  for (const Limit& limit : {
           Limit{"`for (var int i = 0; i < n; i++)` | `for (int i = 0; i < n; i++)`",
                 "module m;\n  initial for (var int i = 0; i < 4; i++) $display(i);\nendmodule\n",
                 "module m;\n  initial\n    for (int i = 0; i < 4; i++) $display(i);\nendmodule\n"},
           Limit{"`wire scalared [7:0] w;`", "module m;\n  wire scalared [7:0] w;\nendmodule\n", declared},
           Limit{"likewise `vectored` | `wire [7:0] w;`", "module m;\n  wire vectored [7:0] w;\nendmodule\n", declared},
           Limit{"`typedef union u;`", "package p;\n  typedef union u;\nendpackage\n",
                 "package p;\n  typedef u;\nendpackage\n"},
       }) {
    SCOPED_TRACE(limit.refused);
    EXPECT_THAT(page.str(), HasSubstr(limit.listed));
    const Project project{{"refused.sv", limit.refused}, {"instead.sv", limit.instead}};
    EXPECT_THAT(project.run("tarvex format refused.sv"), Exits(2, "", HasSubstr("refused.sv: parse error: ")));
    EXPECT_EQ(project.read("refused.sv"), limit.refused);
    EXPECT_THAT(project.run("tarvex check --select no-tabs refused.sv"),
                Exits(2, "", HasSubstr("refused.sv: parse error: ")));
    EXPECT_THAT(project.run("tarvex format --check instead.sv && tarvex check --select no-tabs instead.sv"),
                Exits(0, "", "1 file left unchanged\n"));
  }
}

}  // namespace
}  // namespace cli::limits
