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
  EXPECT_EQ(Scope::build(alone).name("rtl/top.sv"), "top.sv");
  const auto twice = sources({{"rtl/top.sv", ""}, {"tb/top.sv", ""}});
  EXPECT_EQ(Scope::build(twice).name("rtl/top.sv"), "rtl/top.sv");
  EXPECT_EQ(Scope::build(twice).name("a/.."), "?");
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

// Holds an index of its own, made from the texts it was given.
struct Holding final : KnownFacts {
  explicit Holding(std::span<const Source> indexed) : texts(indexed.begin(), indexed.end()) {
    std::vector<FileFacts> digests;
    for (const Source& source : indexed)
      digests.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
    index = WorkspaceIndex(std::move(digests));
  }
  std::optional<FileFacts> facts_for(const base::Path& path, std::string_view text) override {
    if (!indexed_from(path, text)) return std::nullopt;
    return *index.facts_for(path);
  }
  const WorkspaceIndex* held_index() override { return &index; }
  bool indexed_from(const base::Path& path, std::string_view text) override {
    return std::ranges::any_of(texts, [&](const Source& source) { return source.path == path && source.text == text; });
  }
  std::vector<Source> texts;
  WorkspaceIndex index;
};

TEST(Scope, ReadsTheCallersIndexInPlaceOnlyWhenItHoldsExactlyItsFiles) {
  const auto project = sources({{"a.sv", "module a; wire w; endmodule"}, {"b.sv", "module b; a u(); endmodule"}});
  struct Case {
    const char* what;
    std::vector<Source> given;
    bool borrowed;
  };
  const Case cases[] = {
      {"the same files", project, true},
      {"an edited text", sources({{"a.sv", "module c; endmodule"}, {"b.sv", "module b; a u(); endmodule"}}), false},
      {"a file less", sources({{"b.sv", "module b; a u(); endmodule"}}), false},
      {"a file more",
       sources({{"a.sv", "module a; wire w; endmodule"},
                {"b.sv", "module b; a u(); endmodule"},
                {"c.sv", "module c; endmodule"}}),
       false},
  };
  for (const Case& c : cases) {
    Holding known(project);
    trace::IndexGroup stage;
    const Words words = [](const vlog_semantic::Semantics*) { return std::vector<std::string>{"a"}; };
    Scope scope = Scope::assemble(c.given, "a.sv", &known, stage, words);
    EXPECT_EQ(scope.borrows_index(), c.borrowed) << c.what;
    EXPECT_EQ(&scope.index() == &known.index, c.borrowed) << c.what;
    // Either way the index answers for the texts given, and the files that spell a word keep their models.
    const auto declaring_c =
        std::ranges::count_if(c.given, [](const Source& s) { return s.text.contains("module c"); });
    EXPECT_EQ(scope.index().units("c").size(), static_cast<std::size_t>(declaring_c)) << c.what;
    EXPECT_EQ(scope.index().live_count(), c.given.size()) << c.what;
    const auto before = vlog_parser::stats::parses();
    for (std::size_t file = 0; file < scope.size(); ++file) ASSERT_NE(scope.analysis(file), nullptr);
    EXPECT_EQ(vlog_parser::stats::parses() - before, c.given.size() == 3 ? 1u : 0u) << c.what;
  }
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
