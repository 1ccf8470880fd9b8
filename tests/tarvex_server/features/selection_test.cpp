#include "tarvex_server/features/selection.hpp"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_server::features {
namespace {

using testing::ElementsAre;

const vlog_semantic::workspace::WorkspaceIndex NoIndex;

state::Document document_of(const std::string& text) {
  return state::Document::analysed(base::Path("/p/x.sv"), text, NoIndex);
}

// The linked ranges at the first `word` (shifted) as "line:start-end line:start-end", or "" for none.
std::string linked_at(const state::Document& document, std::string_view word, std::uint32_t shift = 0) {
  const auto ranges = linked::at(document, static_cast<std::uint32_t>(document.text().find(word) + shift));
  if (!ranges) return "";
  return std::to_string(ranges->name_start.line) + ":" + std::to_string(ranges->name_start.character) + "-" +
         std::to_string(ranges->name_end.character) + " " + std::to_string(ranges->label_start.line) + ":" +
         std::to_string(ranges->label_start.character) + "-" + std::to_string(ranges->label_end.character);
}

TEST(LinkedTest, NamesAndTheirEndLabels) {
  const state::Document document = document_of(
      "module top;\n"
      "  if (1) begin : a\n"
      "  end : a\n"
      "  else begin : b\n"
      "  end : b\n"
      "  initial begin : run\n"
      "  end : ran\n"
      "  task t; endtask : t\n"
      "endmodule : top\n"
      "module plain; endmodule\n"
      "module \\esc+ ; endmodule : \\esc+\n");
  EXPECT_EQ(linked_at(document, "top"), "0:7-10 8:12-15");
  EXPECT_EQ(linked_at(document, "top", 3), "0:7-10 8:12-15");    // just after the name
  EXPECT_EQ(linked_at(document, ": top", 2), "0:7-10 8:12-15");  // on the end label
  EXPECT_EQ(linked_at(document, "b\n"), "3:15-16 4:8-9");        // an else branch of a generate if
  EXPECT_EQ(linked_at(document, "run"), "");                     // the label differs, mid-edit
  EXPECT_EQ(linked_at(document, "t;"), "7:7-8 7:20-21");
  EXPECT_EQ(linked_at(document, "plain"), "");  // no end label
  EXPECT_EQ(linked_at(document, "esc"), "");    // no plain name
}

TEST(SelectionTest, NestsFromTheTokenToTheDocument) {
  const std::string text =
      "module m;\n"
      "  always_comb begin\n"
      "    if (x) y = z;\n"
      "  end\n"
      "endmodule\n";
  const state::Document document = document_of(text);
  const auto offset = static_cast<std::uint32_t>(text.find("z;"));
  std::vector<std::string> chain;
  for (const selection::Range& range : selection::chain(document, offset))
    chain.push_back(std::to_string(range.start.line) + ":" + std::to_string(range.start.character) + "-" +
                    std::to_string(range.end.line) + ":" + std::to_string(range.end.character));
  // The token, the assignment, the if, the begin-end block, the always, the module, the document.
  EXPECT_THAT(chain, ElementsAre("2:15-2:16", "2:11-2:17", "2:4-2:17", "1:14-3:5", "1:2-3:5", "0:0-4:9", "0:0-5:0"));
  EXPECT_EQ(selection::chain(document_of(""), 0).size(), 1u);
}

TEST(SelectionTest, BrokenCodeKeepsItsKeywordSpans) {
  const std::string text = "module m;\n  initial begin\n    x = ;\n  end\n";
  const state::Document document = document_of(text);
  const auto offset = static_cast<std::uint32_t>(text.find("x ="));
  bool has_block = false;
  for (const selection::Range& range : selection::chain(document, offset))
    has_block = has_block || (range.start == vlog_parser::Utf16Position{1, 10} && range.end.line == 3);
  EXPECT_TRUE(has_block);
}

TEST(SelectionTest, NestedDropsEqualAndOverlappingRanges) {
  using vlog_parser::TextRange;
  const auto chain = selection::nested({{5, 9}, {0, 20}, {5, 9}, {7, 12}, {4, 10}, {3, 3}});
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  for (const TextRange range : chain) found.emplace_back(range.start, range.end);
  EXPECT_THAT(found, ElementsAre(std::pair(5u, 9u), std::pair(4u, 10u), std::pair(0u, 20u)));
}

}  // namespace
}  // namespace tarvex_server::features
