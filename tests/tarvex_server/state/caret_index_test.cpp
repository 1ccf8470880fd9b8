#include "tarvex_server/state/caret_index.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvex_server::state {
namespace {

using ScopeSource = vlog_refactor::scope::Source;
using vlog_semantic::workspace::analyzed_facts;
using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::WorkspaceIndex;

// Lends the index over the sources and gives it back, noting each path it digested.
struct Lender {
  CaretIndex caret;
  std::vector<std::string> digested;

  const WorkspaceIndex* lend(const std::vector<ScopeSource>& sources) {
    const WorkspaceIndex* index = caret.lend(sources, [&](const base::Path& path, std::string_view text) {
      digested.push_back(path.bytes());
      return analyzed_facts(path, text).facts;
    });
    caret.give_back();
    return index;
  }
};

// What building the index afresh over the sources gives.
void expect_fresh(const WorkspaceIndex& index, const std::vector<ScopeSource>& sources) {
  std::vector<FileFacts> facts;
  for (const ScopeSource& source : sources) facts.push_back(analyzed_facts(source.path, source.text).facts);
  const WorkspaceIndex fresh = WorkspaceIndex::for_lookups(std::move(facts));
  EXPECT_EQ(index.tables(), fresh.tables());
  EXPECT_EQ(index.paths(), fresh.paths());
  ASSERT_EQ(index.live_count(), sources.size());
  for (const ScopeSource& source : sources) {
    ASSERT_TRUE(index.facts_for(source.path)) << source.path.bytes();
    EXPECT_EQ(*index.facts_for(source.path), *fresh.facts_for(source.path)) << source.path.bytes();
  }
}

// The caret moves on, a file is typed in, a module joins and one leaves: each time the index is what a fresh build
// gives, and only texts it does not hold are digested.
TEST(CaretIndex, FollowsTheFilesDigestingOnlyNewTexts) {
  Lender lender;
  std::vector<ScopeSource> sources{{base::Path("/p/top.sv"), "module top; child u (.a(x)); endmodule\n"},
                                   {base::Path("/p/child.sv"), "module child (input a); endmodule\n"}};
  const struct Step {
    const char* what;
    std::vector<ScopeSource> sources;
    std::vector<std::string> digested;
  } steps[] = {
      {"first", sources, {"/p/child.sv", "/p/top.sv"}},
      {"the same again", sources, {}},
      {"top typed in",
       {sources[0], {base::Path("/p/child.sv"), "module child (input a, b); endmodule\n"}},
       {"/p/child.sv"}},
      {"other.sv joins and top leaves",
       {{base::Path("/p/child.sv"), "module child (input a, b); endmodule\n"},
        {base::Path("/p/other.sv"), "module other; child v (.*); endmodule\n"}},
       {"/p/other.sv"}},
      {"in another order, with a path given twice",
       {{base::Path("/p/other.sv"), "module other; child v (.*); endmodule\n"},
        {base::Path("/p/child.sv"), "module child (input a, b); endmodule\n"},
        {base::Path("/p/other.sv"), "a text that comes second does not count"}},
       {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    lender.digested.clear();
    const WorkspaceIndex* index = lender.lend(step.sources);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(lender.digested, step.digested);
    std::vector<ScopeSource> counted = step.sources;
    vlog_semantic::workspace::index_order(counted, &ScopeSource::path);
    expect_fresh(*index, counted);
    for (const ScopeSource& source : counted) {
      EXPECT_TRUE(lender.caret.indexed_from(source.path, source.text));
      EXPECT_FALSE(lender.caret.indexed_from(source.path, source.text + " "));
    }
    EXPECT_FALSE(lender.caret.indexed_from(base::Path("/p/gone.sv"), ""));
  }
}

// A scope reads the index in place, so a second scope while the first lives must build its own.
TEST(CaretIndex, IsLentToOneScopeAtATime) {
  CaretIndex caret;
  const std::vector<ScopeSource> sources{{base::Path("/p/a.sv"), "module a; endmodule\n"}};
  const auto digest = [](const base::Path& path, std::string_view text) { return analyzed_facts(path, text).facts; };
  ASSERT_NE(caret.lend(sources, digest), nullptr);
  EXPECT_EQ(caret.lend(sources, digest), nullptr);
  caret.give_back();
  EXPECT_NE(caret.lend(sources, digest), nullptr);
}

// A digest that fails halfway keeps nothing, so no text is taken for indexed that the index does not hold.
TEST(CaretIndex, ADigestThatFailsKeepsNothing) {
  CaretIndex caret;
  const std::vector<ScopeSource> before{{base::Path("/p/a.sv"), "module a; endmodule\n"},
                                        {base::Path("/p/b.sv"), "module b; endmodule\n"}};
  const auto digest = [](const base::Path& path, std::string_view text) { return analyzed_facts(path, text).facts; };
  ASSERT_NE(caret.lend(before, digest), nullptr);
  caret.give_back();

  const std::vector<ScopeSource> after{{base::Path("/p/a.sv"), "module a2; endmodule\n"},
                                       {base::Path("/p/b.sv"), "module b2; endmodule\n"}};
  const auto failing = [](const base::Path& path, std::string_view text) {
    if (path == base::Path("/p/b.sv")) throw std::runtime_error("broken");
    return analyzed_facts(path, text).facts;
  };
  EXPECT_THROW(caret.lend(after, failing), std::runtime_error);
  EXPECT_FALSE(caret.indexed_from(base::Path("/p/a.sv"), "module a2; endmodule\n"));
  EXPECT_FALSE(caret.indexed_from(base::Path("/p/a.sv"), "module a; endmodule\n"));
  const WorkspaceIndex* index = caret.lend(after, digest);
  ASSERT_NE(index, nullptr);
  expect_fresh(*index, after);
}

}  // namespace
}  // namespace tarvex_server::state
