#include "tarvex_server/features/pairs.hpp"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/features/nav.hpp"

namespace tarvex_server::features::pairs {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const vlog_semantic::workspace::WorkspaceIndex NoIndex;

state::Document document_of(const std::string& text) {
  return state::Document::analysed(base::Path("/p/x.sv"), text, NoIndex);
}

// "opener@start-closer@start/depth", then "+opener" for each open opener and "-closer>counterpart" for strays.
std::vector<std::string> shown(const std::string& text) {
  const state::Document document = document_of(text);
  const ScopeAnalysis analysis = analyze(document.tokens);
  std::vector<std::string> found;
  for (const Pair& pair : analysis.pairs)
    found.push_back(std::string(pair.opener) + "@" + std::to_string(pair.open.start) + "-" +
                    std::to_string(pair.close.start) + "/" + std::to_string(pair.depth));
  for (const Unmatched& entry : analysis.open_openers)
    found.push_back("+" + std::string(entry.keyword) + ">" + std::string(entry.counterpart));
  for (const Unmatched& entry : analysis.stray_closers)
    found.push_back("-" + std::string(entry.keyword) + ">" + std::string(entry.counterpart));
  return found;
}

TEST(PairsTest, MatchesOpenersAndClosers) {
  EXPECT_THAT(shown("begin begin end"), ElementsAre("begin@6-12/1", "+begin>end"));
  EXPECT_THAT(shown("end"), ElementsAre("-end>begin"));
  EXPECT_THAT(shown("join_none"), ElementsAre("-join_none>fork"));
  EXPECT_THAT(shown("begin fork end"), ElementsAre("begin@0-11/0", "+fork>join"));
  EXPECT_THAT(shown("initial begin fork join_any wait fork; disable fork; end"),
              ElementsAre("begin@8-53/0", "fork@14-19/1"));
  EXPECT_THAT(shown("module m; begin endmodule"), ElementsAre("module@0-16/0", "+begin>end"));
  EXPECT_THAT(shown("module m; assert property (p); property p; 1; endproperty endmodule"),
              ElementsAre("module@0-58/0", "property@31-46/0"));
  EXPECT_THAT(shown("module m (interface i); virtual interface bus_if vif; endmodule"), ElementsAre("module@0-54/0"));
  EXPECT_THAT(shown("interface class ic; endclass"), ElementsAre("class@10-20/0"));
  EXPECT_THAT(shown("class c; extern function void f(); endclass function void c::f(); endfunction"),
              ElementsAre("class@0-35/0", "function@44-66/0"));
  EXPECT_THAT(shown("typedef class c; class c; endclass"), ElementsAre("class@17-26/0"));
  EXPECT_THAT(shown("case (x) 1: ; endcase"), ElementsAre("case@0-14/0"));
  // A clocking block named in a modport opens nothing, nor does a default clocking reference.
  EXPECT_THAT(shown("interface i; modport m (clocking cb); default clocking cb; endinterface"),
              ElementsAre("interface@0-59/0"));
  EXPECT_THAT(shown(""), IsEmpty());
}

TEST(PairsTest, HighlightsAndScopePairs) {
  const std::string text = "module m;\n  always_comb begin\n    case (x) default: ; endcase\n  end\nendmodule\n";
  const state::Document document = document_of(text);
  const auto after_begin = static_cast<std::uint32_t>(text.find("begin") + 5);
  const auto found = highlights(document, after_begin);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)[0].start, (vlog_parser::Utf16Position{1, 14}));
  EXPECT_EQ((*found)[1].start, (vlog_parser::Utf16Position{3, 2}));
  const auto endcase_end = static_cast<std::uint32_t>(text.find("endcase") + 7);
  ASSERT_TRUE(highlights(document, endcase_end));
  EXPECT_EQ((*highlights(document, endcase_end))[0].start, (vlog_parser::Utf16Position{2, 4}));
  EXPECT_FALSE(highlights(document, static_cast<std::uint32_t>(text.find("x)"))));

  const ScopePairs answer = scope_pairs(document);
  ASSERT_EQ(answer.pairs.size(), 1u);
  EXPECT_EQ(answer.pairs[0].open.start, (vlog_parser::Utf16Position{1, 14}));
  EXPECT_EQ(answer.pairs[0].depth, 0u);
  EXPECT_THAT(answer.unmatched, IsEmpty());
  EXPECT_THAT(scope_pairs(document_of("module m; endmodule\n")).pairs, IsEmpty());
  const ScopePairs broken = scope_pairs(document_of("module m; initial begin fork end join\n"));
  EXPECT_EQ(broken.pairs.size(), 1u);
  EXPECT_EQ(broken.unmatched.size(), 2u);  // the `fork` left open, the stray `join`
}

TEST(PairsTest, SymbolHighlightsKeepToOneSymbol) {
  const std::string text = "module m;\n  wire a;\n  assign a = a;\n  task t; logic a; a = 1; endtask\nendmodule\n";
  const state::Document document = document_of(text);
  const auto use = static_cast<std::uint32_t>(text.find("a = a"));
  std::vector<std::uint32_t> starts;
  for (const auto range : nav::symbol_highlights(document, use)) starts.push_back(range.start);
  EXPECT_THAT(starts, ElementsAre(text.find("a;"), use, use + 4));
  EXPECT_THAT(nav::symbol_highlights(document, static_cast<std::uint32_t>(text.find("assign"))), IsEmpty());
}

}  // namespace
}  // namespace tarvex_server::features::pairs
