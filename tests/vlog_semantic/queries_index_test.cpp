// The read side of the index: by name, owner, macro and search, and what each lookup notes for a recording.
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/project.hpp"

namespace {

using namespace vlog_semantic;
using namespace vlog_semantic::workspace;

const project::Project Design({
    {"a.sv", "`define WIDTH 8\nmodule Alpha; wire sig; begin : blk wire inner; end endmodule"},
    {"b.sv", "interface bus; logic sig; endinterface\npackage pk; localparam int ALPHA_N = 1; endpackage"},
    {"c.sv", "`define WIDTH 16\nmodule top; Alpha u(); `WIDTH x; endmodule\n`undef WIDTH"},
});

std::vector<std::string> found(const std::vector<WorkspaceSymbol>& symbols) {
  std::vector<std::string> words;
  for (const WorkspaceSymbol& symbol : symbols)
    words.push_back(fmt::format("{} {}", symbol.name, symbol.container.value_or("-")));
  return words;
}

TEST(IndexQueries, SearchUnitsAndOrdinaryMembersByName) {
  const WorkspaceIndex& index = Design.index();
  // The ASCII letters of any case; hierarchical members such as `Alpha.sig` are never hits.
  EXPECT_THAT(found(index.workspace_symbols("alpha")), testing::ElementsAre("ALPHA_N pk", "Alpha -"));
  EXPECT_THAT(found(index.workspace_symbols("SIG")), testing::ElementsAre("sig bus"));
  EXPECT_THAT(found(index.symbols_named({"top", "sig", "nothing"})), testing::ElementsAre("sig bus", "top -"));
  EXPECT_THAT(index.symbols_named({}), testing::IsEmpty());
}

TEST(IndexQueries, AnswerByKindOwnerAndReach) {
  const WorkspaceIndex& index = Design.index();
  std::vector<std::string> instantiable;
  for (const NamedDef& unit : index.instantiable_units()) instantiable.emplace_back(unit.name);
  EXPECT_THAT(instantiable, testing::ElementsAre("Alpha", "bus", "top"));
  ASSERT_EQ(index.units_of(SymbolKind::Package).size(), 1u);
  EXPECT_EQ(index.units_of(SymbolKind::Package)[0].name, "pk");

  EXPECT_THAT(index.member("Alpha", "sig"), testing::IsEmpty());
  EXPECT_EQ(index.member("Alpha", "sig", Reach::Hierarchical).size(), 1u);
  EXPECT_EQ(index.member("bus", "sig").size(), 1u);
  EXPECT_EQ(index.member("Alpha.blk", "inner", Reach::Hierarchical).size(), 1u);
  std::vector<std::string> owners;
  for (const WorkspaceSymbol& symbol : index.hierarchical_declarations("sig")) owners.emplace_back(*symbol.container);
  EXPECT_THAT(owners, testing::ElementsAre("Alpha"));
}

TEST(IndexQueries, FindMacrosByDefinitionAndByMention) {
  const WorkspaceIndex& index = Design.index();
  const std::vector<IndexedDefine> defines = index.find_define("WIDTH");
  ASSERT_EQ(defines.size(), 2u);  // the `undef` has no entry
  EXPECT_EQ(defines[0].define->body, "8");
  EXPECT_EQ(defines[1].define->body, "16");
  const std::vector<FileId> mentions = index.files_naming_in_macros("WIDTH");
  ASSERT_EQ(mentions.size(), 2u);
  EXPECT_EQ(index.facts_of(mentions[1])->path, base::Path("c.sv"));
}

TEST(IndexQueries, NoteWhatTheyReadWhetherFoundOrNot) {
  const WorkspaceIndex& index = Design.index();
  const Reads reads = dependents::recording([&] {
    index.units("ghost");
    index.members_of("Alpha");
    index.member("bus", "sig", Reach::Hierarchical);
    index.member("Alpha", "nothing", Reach::Hierarchical);
    index.workspace_symbols("a");
  });
  EXPECT_THAT(reads[DependencyKind::Unit], testing::ElementsAre("ghost"));
  EXPECT_THAT(reads[DependencyKind::Members], testing::ElementsAre("Alpha", "bus"));
  // Only where the ordinary answer was empty.
  EXPECT_THAT(reads[DependencyKind::HierMembers], testing::ElementsAre("Alpha"));
  // Outside a recording nothing is kept, and an inner recording keeps its names to itself.
  const Reads outer = dependents::recording([&] {
    const Reads inner = dependents::recording([&] { index.units("inner"); });
    EXPECT_THAT(inner[DependencyKind::Unit], testing::ElementsAre("inner"));
    index.units("outer");
  });
  EXPECT_THAT(outer[DependencyKind::Unit], testing::ElementsAre("outer"));
}

}  // namespace
