#include "tarvex_server/features/folding.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_server::features::folding {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const vlog_semantic::workspace::WorkspaceIndex NoIndex;

// "start-end" with a "c" for comment folds.
std::vector<std::string> folds_of(const std::string& text) {
  const state::Document document = state::Document::analysed(base::Path("/p/x.sv"), text, NoIndex);
  std::vector<std::string> found;
  for (const Fold& fold : folding_ranges(document))
    found.push_back(std::to_string(fold.start_line) + "-" + std::to_string(fold.end_line) +
                    (fold.kind == Kind::Comment ? "c" : ""));
  return found;
}

TEST(FoldingTest, ScopesCommentsAndBranches) {
  EXPECT_THAT(folds_of("module m;\n  wire w;\nendmodule\n"), ElementsAre("0-1"));
  EXPECT_THAT(folds_of("module m; initial begin\nend endmodule\n"), IsEmpty());
  EXPECT_THAT(folds_of("module m;\n// a\n// b\n/* one\n two\n three */\nendmodule\n"), ElementsAre("0-5", "3-5c"));
  EXPECT_THAT(folds_of("module m;\n\n`ifdef A\n  wire a;\n\n`else\n  wire b;\n\n\n`endif\nendmodule\n`endif\n"),
              ElementsAre("0-9", "2-4", "5-8"));
}

// An editor keeps only folds that nest: one that starts inside another and ends after it is lost, and so is one
// that starts on the line where another ends or ends on the line where another begins.
TEST(FoldingTest, FoldsNest) {
  const struct {
    std::string text;
    std::vector<std::string> folds;
  } cases[] = {
      // Each arm ends where the `begin` opens or begins where the `end` is: shortened to nothing.
      {"module m;\n`ifndef X\nif (1) begin : g\n`endif\nwire w;\n`ifndef X\nend\n`endif\nendmodule\n", {"0-7", "2-5"}},
      // An arm that holds a fold before the one it would cross keeps the lines up to it.
      {"module m;\n`ifdef X\nwire a;\ninitial begin\n  x = 1;\nend\nif (1) begin\n`endif\n  wire b;\nend\n"
       "endmodule\n",
       {"0-9", "1-5", "3-4", "6-8"}},
      // A module header in each arm: the second header's module crosses its arm.
      {"`ifdef A\nmodule m (input a);\n`else\nmodule m (input a, input b);\n`endif\n  wire w;\nendmodule\n",
       {"0-1", "3-5"}},
      // Code after the `*/` keeps the comment's last line out of its fold.
      {"module m;\n/* one\n two */ if (a) begin\n  wire w;\nend\nendmodule\n", {"0-4", "2-3"}},
      {"module m;\n/* one\n two\n three */ if (a) begin\n  wire w;\nend\nendmodule\n", {"0-5", "1-2c", "3-4"}},
      {"module m;\ninitial begin\n  x = 1; /* one\n two */ end\nendmodule\n", {"0-3", "1-2"}},
      // Only a line comment after it: the whole comment folds.
      {"module m;\n/* one\n two */ // three\nendmodule\n", {"0-2", "1-2c"}},
  };
  for (const auto& [text, folds] : cases) EXPECT_EQ(folds_of(text), folds) << text;
}

TEST(FoldingTest, Instantiations) {
  EXPECT_THAT(folds_of("module t;\nm #(\n  .W(1)\n) u1 (\n  .a(a),\n  .b(b)\n);\nendmodule\n"),
              ElementsAre("0-6", "1-5", "3-5"));
  EXPECT_THAT(folds_of("module t;\nm #(.W(1)) u1 (.a(a), .b(b));\nendmodule\n"), ElementsAre("0-1"));
  // u2 starts on the statement's line, which that fold already takes.
  EXPECT_THAT(folds_of("module t;\nm u1 (.a(a)), u2 (\n  .a(a)\n);\nendmodule\n"), ElementsAre("0-3", "1-2"));
  EXPECT_THAT(folds_of("module t;\nm u1 [1:0] (\n  .a(a)\n);\nendmodule\n"), ElementsAre("0-3", "1-2"));
  // A macro for the connections, or a missing `;`: no fold of the instantiation.
  EXPECT_THAT(folds_of("module t;\nm u1 `PORTS\n\n;\nendmodule\n"), ElementsAre("0-3"));
  EXPECT_THAT(folds_of("module t;\nm u1 (\n  .a(a)\n)\nendmodule\n"), ElementsAre("0-3"));
}

}  // namespace
}  // namespace tarvex_server::features::folding

#include "tarvex_server/features/pairs.hpp"
#include "tarvex_server/features/selection.hpp"
#include "tarvex_server/features/symbols.hpp"

namespace tarvex_server::features {
namespace {

void read_whole_outline(symbols::Outline& outline, std::span<const vlog_semantic::DocumentSymbol> entries) {
  for (const vlog_semantic::DocumentSymbol& entry : entries) {
    if (std::optional<symbols::DocumentSymbol> symbol = outline.read(entry))
      read_whole_outline(outline, symbol->children);
  }
}

// Half-typed text, text that does not lex and unbalanced keywords, with the caret anywhere.
TEST(BufferFeaturesTest, AnswerOnBrokenTextAtEveryCaret) {
  const std::string texts[] = {
      "module m(input a; wire w = a",
      "module m; string s = \"open\n",
      "`define M(a) a\nmodule m; `M(",
      "end join endmodule begin fork",
      "module m; m u1 (.a(a), u2 [3",
      "/* open comment\nmodule",
      "",
      "`ifdef A\n`else\n`endif\n`endif\n`else",
  };
  state::Workspace workspace;
  for (const std::string& text : texts) {
    const state::Document& document =
        workspace.install_document("untitled:x", state::Document::analysed(std::nullopt, text, workspace.index()));
    folding::folding_ranges(document);
    pairs::scope_pairs(document);
    std::optional<symbols::Outline> outline = symbols::document_symbols(workspace, "untitled:x");
    read_whole_outline(*outline, outline->entries());
    for (std::uint32_t offset = 0; offset <= text.size() + 1; ++offset) {
      pairs::highlights(document, offset);
      selection::chain(document, offset);
      linked::at(document, offset);
    }
  }
  SUCCEED();
}

}  // namespace
}  // namespace tarvex_server::features
