// Which imports a scope needs. Callers delete the others, so every doubt must count as a use or refuse.
#include "vlog_semantic/imports.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/inspect.hpp"
#include "tests/vlog_semantic/project.hpp"

namespace {

using namespace vlog_semantic;

const project::Project Packages({
    {"p.sv", "package p; localparam int W = 8; typedef int t; endpackage"},
    {"q.sv", "package q; localparam int X = 1; endpackage"},
    {"twice1.sv", "package twice; endpackage"},
    {"twice2.sv", "package twice; endpackage"},
    {"lib.sv", "package lib;\n`include \"drv.svh\"\nendpackage"},
});

// Each path's use as 0 or 1, or the sentence of the refusal.
std::string marks_of(const inspect_semantics::Analysis& analysis, ScopeId scope) {
  const auto uses = imports::import_usage(analysis.model, analysis.tokens, scope, Packages.index());
  if (!uses) return uses.error();
  std::string marks;
  for (const imports::ImportUse& use : *uses) marks += use.used ? '1' : '0';
  return marks;
}

// Of the first unit's scope.
std::string usage(std::string_view source) {
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(source);
  const std::vector<imports::ImportScope> scopes = imports::import_scopes(analysis.file.items, analysis.model);
  if (scopes.size() < 2) return "no unit";
  return marks_of(analysis, scopes[1].scope);
}

TEST(ImportUsage, MarksThePathsThatSupplyANameOfTheScope) {
  EXPECT_EQ(usage("module m; import p::*; import q::*; import p::t; logic [W-1:0] a = q::X; endmodule"), "100");
  // A type that no package lists may come from text that a package includes.
  EXPECT_EQ(usage("module m; import p::*; import q::*; import p::t; logic [W-1:0] a = q::X; drv d; endmodule"), "110");
  EXPECT_EQ(usage("module m; import p::t; import p::W; t a; endmodule"), "10");
  EXPECT_EQ(usage("module m; endmodule"), "");
}

TEST(ImportUsage, KeepsAWildcardImportWhenAnIncludedClassMayAnswerAName) {
  EXPECT_EQ(usage("module tb; import lib::*; drv d; endmodule"), "1");
  EXPECT_EQ(usage("module tb; import lib::*; logic d; endmodule"), "0");
}

// Of the root scope.
std::string root_usage(std::string_view source) { return marks_of(inspect_semantics::analyze(source), RootScope); }

TEST(ImportUsage, KeepsWhatIsPassedOnOrMayBeNeededUnseen) {
  // A package passes on what it exports.
  EXPECT_EQ(usage("package r; import p::*; import q::X; import p::W; export p::*; endpackage"), "101");
  EXPECT_EQ(usage("package r; import p::*; import q::X; export *::*; endpackage"), "11");
  // A `.*` connection may use any imported item.
  EXPECT_EQ(usage("module m; import p::W; import q::*; sub u(.*); endmodule"), "10");
  // A file without units is included somewhere else, where its imports may be needed.
  EXPECT_EQ(root_usage("import p::*;\nimport q::X;\nwire w;"), "11");
  EXPECT_EQ(root_usage("import p::*;\nimport q::X;\nmodule m; endmodule"), "00");
}

TEST(ImportUsage, RefusesWhatItCannotJudge) {
  EXPECT_EQ(usage("module m;\nimport p::*;\n`M(x)\nendmodule"),
            "the macro `M` is used on line 3, and tarvex does not expand macros, so it cannot tell which imports this "
            "scope needs.");
  EXPECT_EQ(usage("module m;\nimport p::*;\n`ifdef A\nwire w;\n`endif\nendmodule"),
            "this scope is conditionally compiled (line 3), so which imports it needs depends on the configuration; "
            "tarvex does not preprocess.");
  EXPECT_EQ(usage("module m;\nimport p::*;\n`include \"x.svh\"\nendmodule"),
            "this scope includes a file on line 3, and tarvex does not read included text, so it cannot tell which "
            "imports this scope needs.");
  EXPECT_EQ(usage("module m; import twice::*; endmodule"),
            "the package `twice` is declared more than once, so tarvex cannot tell which names it provides.");
  EXPECT_EQ(usage("module m; import nowhere::*; endmodule"),
            "no file tarvex can see declares the package `nowhere`, so it cannot tell which names it provides.");
  // A base written as a plain name would itself be a name that the import may supply.
  EXPECT_EQ(usage("class c extends q::base; import p::*; function void f(); x = 1; endfunction endclass"),
            "`x` may be inherited from `q::base`, which another file declares, so tarvex cannot tell whether an import "
            "provides it.");
  EXPECT_EQ(usage("class c extends base; import p::*; function void f(); x = 1; endfunction endclass"), "1");
}

}  // namespace
