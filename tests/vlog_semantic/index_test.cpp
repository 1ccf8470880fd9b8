// Names that one file leaves open, resolved by the index over the others.
#include <gtest/gtest.h>

#include "tests/vlog_semantic/project.hpp"

namespace {

using project::Project;

struct Expectation {
  std::string_view path;
  std::string_view word;
  int nth = 1;
  std::string_view target;
};

struct IndexCase {
  std::string_view title;
  std::vector<project::File> files;
  std::vector<Expectation> expected;
};

const IndexCase IndexCases[] = {
    {"units, ports and the members of instances",
     {{"sub.sv", "module sub(input clk, input d); wire busy; task t; endtask endmodule"},
      {"top.sv", "module top; sub u(.clk, .d(1'b0)); wire b = u.busy; initial u.t(); endmodule"}},
     {{"top.sv", "sub", 1, "sub.sv:module"},
      {"top.sv", "clk", 1, "sub.sv:port"},
      {"top.sv", "d", 1, "sub.sv:port"},
      {"top.sv", "busy", 1, "sub.sv:net"},
      // A task of a module is a member that a hierarchical call reaches.
      {"top.sv", "t", 1, "sub.sv:task"}}},
    {"packages, their imports and the members of their types",
     {{"p.sv", R"(package p;
  typedef struct packed { logic [3:0] Width; } cfg_t;
  localparam cfg_t Cfg = '0;
  typedef struct packed { logic addr; } req_t;
endpackage)"},
      {"m.sv", R"(module m;
  import p::*;
  req_t r;
  wire a = r.addr;
  wire [3:0] w = Cfg.Width;
  wire x = p::Cfg;
endmodule)"}},
     {{"m.sv", "p", 1, "p.sv:package"},
      {"m.sv", "req_t", 1, "p.sv:typedef"},
      {"m.sv", "addr", 1, "p.sv:structmember"},
      {"m.sv", "Cfg", 2, "p.sv:localparam"},
      {"m.sv", "Width", 1, "p.sv:structmember"}}},
    {"one flag for the last spelling: a wildcard import does not hide a hierarchical path",
     {{"p.sv", "package p; typedef struct packed { logic [3:0] Width; } cfg_t; localparam cfg_t Cfg = '0; endpackage"},
      {"d.sv", "module d; wire sig; endmodule"},
      {"top.sv", "module top; d dut(); endmodule"},
      {"tb.sv", "module tb; import p::*; wire [3:0] w = Cfg.Width; wire s = top.dut.sig; endmodule"}},
     {{"tb.sv", "Cfg", 1, "p.sv:localparam"},
      {"tb.sv", "Width", 1, "p.sv:structmember"},
      {"tb.sv", "top", 1, "top.sv:module"},
      {"tb.sv", "dut", 1, "top.sv:instance"},
      {"tb.sv", "sig", 1, "d.sv:net"}}},
    {"classes and the members they inherit from other files",
     {{"base.sv", "class base_c; int m_id; function void f(); endfunction endclass"},
      {"pk.sv", "package pk; class b; int v; endclass endpackage"},
      {"d.sv", R"(class d extends base_c;
  function void g(); m_id = 1; f(); this.m_id = 2; endfunction
endclass
class e extends pk::b;
  function void g(); v = 1; endfunction
endclass)"}},
     {{"d.sv", "base_c", 1, "base.sv:class"},
      {"d.sv", "m_id", 1, "base.sv:var"},
      {"d.sv", "f", 1, "base.sv:function"},
      {"d.sv", "m_id", 2, "base.sv:var"},
      {"d.sv", "b", 1, "pk.sv:class"},
      {"d.sv", "v", 1, "pk.sv:var"}}},
    {"a name declared in two files is ambiguous; one declared nowhere resolves to nothing",
     {{"a.sv", "module twin; endmodule"},
      {"b.sv", "module twin; endmodule"},
      {"t.sv", "module t; twin u(); ghost g(); endmodule"}},
     {{"t.sv", "twin", 1, "a.sv:module b.sv:module"}, {"t.sv", "ghost", 1, "nothing"}}},
    {"re-exported names",
     {{"a.sv", "package a; localparam int A = 1; endpackage"},
      {"b.sv", "package b; import a::*; export a::*; endpackage"},
      {"c.sv", "module c; import b::*; wire [A:0] w; endmodule"}},
     {{"c.sv", "A", 1, "a.sv:localparam"}}},
    {"the members of an inherited object, under a wildcard import",
     {{"cfg.sv", "class cfg_t; int w; endclass\nclass base; cfg_t cfg; endclass"},
      {"r.sv", "package r; localparam int unrelated = 0; endpackage"},
      {"k.sv", "class k extends base; import r::*; function void f(); cfg.w = 1; endfunction endclass"}},
     {{"k.sv", "cfg", 1, "cfg.sv:var"}, {"k.sv", "w", 1, "cfg.sv:var"}}},
    {"a packed type whose body holds conditional directives, declared with every branch",
     {{"p.sv", R"(package p;
  typedef struct packed {
    logic a;
`ifdef W
    logic [1:0] way;
`else
    logic way;
`endif
  } br_t;
endpackage)"},
      {"m.sv", "module m; import p::*; br_t b; wire [1:0] w = b.way; wire x = b.a; endmodule"}},
     {{"m.sv", "br_t", 1, "p.sv:typedef"},
      {"m.sv", "way", 1, "p.sv:structmember"},
      {"m.sv", "a", 1, "p.sv:structmember"}}},
};

class CrossFile : public testing::TestWithParam<IndexCase> {};

TEST_P(CrossFile, NamesResolveToWhatOtherFilesDeclare) {
  const Project project(GetParam().files);
  for (const Expectation& expected : GetParam().expected) {
    EXPECT_EQ(project.target(expected.path, expected.word, expected.nth), expected.target)
        << expected.path << " `" << expected.word << "` #" << expected.nth;
  }
}

INSTANTIATE_TEST_SUITE_P(IndexCases, CrossFile, testing::ValuesIn(IndexCases));

// Every reference's targets, by reference.
std::vector<std::optional<std::vector<vlog_semantic::workspace::Def>>> targets_of(
    const vlog_semantic::Semantics& model, const vlog_semantic::workspace::ExternalResolutions& resolutions) {
  std::vector<std::optional<std::vector<vlog_semantic::workspace::Def>>> targets;
  for (const vlog_semantic::ReferenceId id : model.references.ids()) {
    const auto* target = resolutions.get(id);
    targets.push_back(target ? std::optional(target->defs) : std::nullopt);
  }
  return targets;
}

// A file's digest spares gathering its lookups again; one that asks other questions than the model, here another
// file's or one whose lookup was changed, is not read, so either way each reference gets the targets it would get
// without a digest. The last files have a name that the base class does not declare and names with nowhere to look.
TEST(Index, ResolvesAFileAlikeWithAndWithoutItsDigest) {
  std::vector<std::vector<project::File>> projects;
  for (const IndexCase& c : IndexCases) projects.push_back(c.files);
  projects.push_back(
      {{"b.sv", "class b; int n; endclass"},
       {"d.sv", "class d extends b; function void f(); n = 1; gone = 2; endfunction endclass"},
       {"o.sv", "module o; wire w = $unit::x; initial begin std::randomize(w); end ghost g(); endmodule"}});
  for (const auto& files : projects) {
    const Project project(files);
    for (const project::File& file : files) {
      const auto& model = project.model(file.path);
      const auto expected = targets_of(model, resolve_external(model, project.index()));
      const auto& digest = project.facts(file.path);
      EXPECT_EQ(targets_of(model, resolve_external(model, project.index(), digest)), expected) << file.path;
      const auto& other = project.facts(files.front().path == file.path ? files.back().path : files.front().path);
      EXPECT_EQ(targets_of(model, resolve_external(model, project.index(), other)), expected) << file.path;
      if (digest.lookups.size() == 0) continue;
      auto changed = digest;
      changed.lookups[vlog_semantic::workspace::LookupId{0}].name += "_x";
      EXPECT_EQ(targets_of(model, resolve_external(model, project.index(), changed)), expected) << file.path;
    }
  }
}

TEST(Index, FilesABaseUnderItsLastSegment) {
  const Project project({{"d.sv", "class d extends p::b; endclass"}, {"e.sv", "class e extends b; endclass"}});
  const auto& inheritance = project.index().tables().inheritance;
  ASSERT_EQ(inheritance.size(), 1u);
  EXPECT_EQ(inheritance.begin()->first, "b");
  EXPECT_EQ(inheritance.begin()->second.size(), 2u);
  // The record keeps the base as written.
  EXPECT_EQ(project.facts("d.sv").inheritance.at(0).base, "p::b");
}

TEST(Index, AnswersWhichNamesAPackageExports) {
  const Project project({{"p.sv", "package p; localparam int B = 1; typedef int A; endpackage"},
                         {"q.sv", "package q; endpackage"},
                         {"q2.sv", "package q; endpackage"}});
  const vlog_semantic::imports::Exports p = project.index().exports("p");
  EXPECT_EQ(p.kind, vlog_semantic::imports::ExportsKind::Names);
  EXPECT_EQ(p.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(project.index().exports("q").kind, vlog_semantic::imports::ExportsKind::Ambiguous);
  EXPECT_EQ(project.index().exports("r").kind, vlog_semantic::imports::ExportsKind::Unknown);
}

}  // namespace
