#include "tarvex_server/state/document.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/os/thread.hpp"

// What the lint features keep; the slot holds it without knowing it.
struct tarvex_server::features::LintSnapshot {
  int run = 0;
};

namespace tarvex_server::state {
namespace {

const WorkspaceIndex NoProject;

TEST(Document, KeepsItsPartsTogetherWhenMoved) {
  std::vector<Document> documents;
  documents.push_back(Document::analysed(base::Path("/p/a.sv"), "module a; // one\n  wire w;\nendmodule\n", NoProject));
  // Growing the vector moves the first document.
  for (int i = 0; i < 8; ++i) documents.push_back(Document::analysed(std::nullopt, "module b; endmodule\n", NoProject));
  const Document& moved = documents.front();
  EXPECT_EQ(moved.text(), "module a; // one\n  wire w;\nendmodule\n");
  ASSERT_FALSE(moved.tokens.tokens.empty());
  EXPECT_EQ(moved.tokens.text(moved.tokens.tokens.front()), "module");
  EXPECT_EQ(moved.source.text(), moved.text());
  EXPECT_EQ(moved.line_index.line_col(19).line, 2u);
  ASSERT_EQ(moved.source.items.size(), 1u);
  EXPECT_TRUE(moved.parse_diagnostics.empty());
  EXPECT_FALSE(moved.semantics.symbols_named("w").empty());
  EXPECT_EQ(moved.version, Document::NoVersion);
}

TEST(Document, TextThatDoesNotLexHasNoTokensAndOneDiagnostic) {
  const Document document =
      Document::analysed(base::Path("a.sv"), "module m;\n  string s = \"open\nendmodule\n", NoProject);
  EXPECT_TRUE(document.tokens.tokens.empty());
  EXPECT_TRUE(document.defines.entries.empty());
  ASSERT_EQ(document.parse_diagnostics.size(), 1u);
  EXPECT_EQ(document.text(), "module m;\n  string s = \"open\nendmodule\n");
  EXPECT_TRUE(document.fences().empty());
}

TEST(Document, CollectsDefinesAndCountsStages) {
  AnalysisTimes times;
  const Document document = Document::analysed(std::nullopt, "`define W 8\nmodule m; endmodule\n", NoProject, &times);
  ASSERT_EQ(document.defines.entries.size(), 1u);
  EXPECT_EQ(document.defines.entries.front().name, "W");
  EXPECT_EQ(times.documents, 1u);
}

TEST(Document, LargeFileKeepsTextAndAnalysesNothing) {
  const Document document = Document::large_file(base::Path("big.sv"), "module big; wire w; endmodule\n");
  EXPECT_TRUE(document.large);
  EXPECT_EQ(document.text(), "module big; wire w; endmodule\n");
  EXPECT_TRUE(document.tokens.tokens.empty());
  EXPECT_TRUE(document.source.items.empty());
  EXPECT_TRUE(document.semantics.symbols_named("w").empty());
  EXPECT_EQ(document.line_index.line_starts().size(), 2u);
}

TEST(Document, FirstTokenFrom) {
  const Document document = Document::analysed(std::nullopt, "module m;", NoProject);
  const auto& tokens = document.tokens.tokens;  // `module` 0, `m` 7, `;` 8, end of file 9
  const std::vector<std::pair<std::uint32_t, std::size_t>> cases = {{0, 0}, {1, 1}, {7, 1}, {8, 2}, {9, 3}, {50, 4}};
  for (const auto& [offset, expected] : cases) EXPECT_EQ(first_token_from(tokens, offset), expected) << offset;
  EXPECT_EQ(first_token_from({}, 5), 0u);
}

TEST(Document, RefreshOverlayMovesColoursOnlyWhenAKindChanges) {
  const auto index_of = [](std::string_view text) {
    return WorkspaceIndex({vlog_semantic::workspace::analyzed_facts(base::Path("/p/lib.sv"), text).facts});
  };
  const WorkspaceIndex module_index = index_of("module child; endmodule\n");
  Document document = Document::analysed(base::Path("/p/top.sv"), "module top; child u(); endmodule\n", module_index);
  document.lint.read_or([] { return std::make_shared<const features::LintSnapshot>(); });

  // The module moves inside its file: the same colours.
  document.refresh_overlay(index_of("\n\nmodule child; endmodule\n"));
  EXPECT_FALSE(document.colours_moved);
  EXPECT_EQ(document.lint.get(), nullptr);
  // It disappears: the reference loses its target.
  document.refresh_overlay(NoProject);
  EXPECT_TRUE(document.colours_moved);
}

}  // namespace
}  // namespace tarvex_server::state

namespace tarvex_server::state {
namespace {

// Half-typed and degenerate texts are analysed at every pause: none may throw, and a long chain of operators is
// walked and freed within the server thread's stack.
TEST(Document, DegenerateTextsOnTheServersStack) {
  std::string chain = "module m; assign a = b";
  for (int i = 0; i < 100'000; ++i) chain += "+b";
  chain += ";\nendmodule\n";
  const std::vector<std::string> texts = {"",
                                          "module",
                                          "module m(",
                                          "`define",
                                          "\"open",
                                          "/* open",
                                          chain,
                                          std::string(1000, '('),
                                          "module m; child u(.a("};
  bool done = false;
  auto thread = base::os::Thread::start("analysis", base::os::LargeStackSize, [&] {
    for (const std::string& text : texts) {
      Document document = Document::analysed(base::Path("m.sv"), text, WorkspaceIndex());
      Document moved = std::move(document);
      EXPECT_EQ(moved.text(), text);
    }
    done = true;
  });
  ASSERT_TRUE(thread);
  thread->join();
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace tarvex_server::state
