#include "vlog_refactor/scope/scope.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "vlog_parser/parser.hpp"
#include "vlog_refactor/rename/checks.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_refactor::scope {
namespace {

std::vector<Source> sources(std::initializer_list<std::pair<const char*, const char*>> files) {
  std::vector<Source> list;
  for (const auto& [path, text] : files) list.push_back({base::Path(path), text});
  return list;
}

TEST(Scope, HoldsEachPathOnceInPathOrder) {
  const auto given = sources({{"b.sv", "module b; endmodule"}, {"a.sv", "module a; endmodule"}, {"b.sv", "// later"}});
  Scope scope = Scope::build(given);
  ASSERT_EQ(scope.size(), 2u);
  EXPECT_EQ(scope.path(0), base::Path("a.sv"));
  EXPECT_EQ(scope.text(1), "module b; endmodule");
  EXPECT_EQ(scope.index_of("./a.sv"), std::nullopt);  // `./a` is not `a`
  EXPECT_EQ(Scope::build({}).size(), 0u);
}

TEST(Scope, FindsPathsByComponentsAndAnalysesOnce) {
  const auto given = sources({{"dir/a.sv", "module a; wire w; endmodule"}});
  Scope scope = Scope::build(given);
  EXPECT_EQ(scope.index_of("dir/./a.sv"), 0u);
  EXPECT_EQ(scope.index_of("dir/b.sv"), std::nullopt);
  EXPECT_EQ(scope.analysis(1), nullptr);
  const auto before = vlog_parser::stats::parses();
  const Analysis* first = scope.analysis(0);
  EXPECT_EQ(scope.analysis(0), first);
  EXPECT_EQ(vlog_parser::stats::parses() - before, 1u);
}

TEST(BaseNames, NameAFileByItsNameUnlessAnotherSharesIt) {
  const auto alone = sources({{"rtl/top.sv", ""}, {"rtl/x.sv", ""}});
  EXPECT_EQ(Scope::build(alone).base_names().name("rtl/top.sv"), "top.sv");
  const auto twice = sources({{"rtl/top.sv", ""}, {"tb/top.sv", ""}});
  EXPECT_EQ(Scope::build(twice).base_names().name("rtl/top.sv"), "rtl/top.sv");
  EXPECT_EQ(Scope::build(twice).base_names().name("a/.."), "?");
  EXPECT_EQ(display("a/.."), "?");
}

// Hands out the digest of another text, or one made for another path.
struct Lying final : KnownFacts {
  std::optional<FileFacts> facts_for(const base::Path& path, std::string_view) override {
    ++asked;
    return vlog_semantic::workspace::analyzed_facts(path == base::Path("a.sv") ? "elsewhere.sv" : "b.sv",
                                                    "module liar; endmodule")
        .facts;
  }
  int asked = 0;
};

TEST(Scope, DropsKnownFactsOfAnotherPath) {
  const auto given = sources({{"a.sv", "module a; endmodule"}});
  Lying known;
  trace::IndexGroup stage;
  Scope scope = Scope::assemble(given, "a.sv", &known, stage, {});
  EXPECT_EQ(known.asked, 1);
  EXPECT_EQ(stage.reused_files, 0u);
  EXPECT_EQ(scope.index().units("liar").size(), 0u);
  EXPECT_EQ(scope.index().units("a").size(), 1u);
}

TEST(CheckNewName, RefusesWhatIsNoIdentifier) {
  EXPECT_EQ(rename::check_new_name("").error(), "a new name cannot be empty.");
  EXPECT_EQ(rename::check_new_name("module").error(), "`module` is a Verilog keyword.");
  for (const char* bad : {" x", "x y", "3x", "$x", "`x", "a.b", "\xff"}) {
    EXPECT_EQ(rename::check_new_name(bad).error(), fmt::format("`{}` is not a valid Verilog identifier.", bad));
  }
  for (const char* good : {"x", "_x$1", "\\a+b", "cross"}) EXPECT_TRUE(rename::check_new_name(good)) << good;
}

}  // namespace
}  // namespace vlog_refactor::scope
