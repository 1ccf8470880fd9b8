// What the context works out once for all rules: the lines of the text, and the run of nodes inside each node.
#include "vlog_linter/context.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlog_linter {
namespace {

struct LinesCase {
  std::string text;
  std::vector<TextRange> lines;
};

TEST(LintContext, GivesEachLineWithoutItsLineFeed) {
  const LinesCase cases[] = {
      {"", {{0, 0}}},
      {"wire a;", {{0, 7}}},
      {"wire a;\n", {{0, 7}, {8, 8}}},
      {"a\r\nb", {{0, 2}, {3, 4}}},
      {"\n\nx\n", {{0, 0}, {1, 1}, {2, 3}, {4, 4}}},
  };
  for (const LinesCase& each : cases) {
    const ParsedSource source = ParsedSource::parse(each.text);
    const LintContext context(source, {});
    const LineRanges lines = context.line_ranges();
    EXPECT_EQ(std::vector<TextRange>(lines.begin(), lines.end()), each.lines) << each.text;
    ASSERT_EQ(lines.size(), each.lines.size()) << each.text;
    for (std::size_t line = 0; line < lines.size(); ++line) EXPECT_EQ(lines[line], each.lines[line]) << each.text;
  }
}

constexpr std::string_view Nested = R"(module outer;
  wire a;
  generate
    if (1) begin : g
      wire b;
      for (genvar i = 0; i < 2; i++) begin : h
        wire c;
      end
    end
  endgenerate
  always_comb begin
    if (a) begin
      a = 1;
    end else begin
      case (a)
        1: begin a = 0; end
      endcase
    end
  end
  function automatic int f;
    return 1;
  endfunction
endmodule
module second;
  initial begin a = 1; end
endmodule
)";

// The nodes after `at` that lie within its range, which a run must be exactly.
template <class T>
std::vector<const T*> within(const std::vector<const T*>& nodes, std::size_t at) {
  std::vector<const T*> inside;
  for (std::size_t next = at + 1; next < nodes.size() && nodes[at]->range.contains(nodes[next]->range); ++next) {
    inside.push_back(nodes[next]);
  }
  return inside;
}

template <class T>
std::vector<const T*> addresses(Nodes<T> nodes) {
  std::vector<const T*> list;
  for (const T& node : nodes) list.push_back(&node);
  return list;
}

// Every node is found again wherever the tree put it, and each run is what lies within that node; a node from
// another tree is refused.
TEST(LintContext, FindsTheRunInsideEveryItemAndStatement) {
  const ParsedSource source = ParsedSource::parse(Nested);
  ASSERT_EQ(source.parse_errors, 0u);
  const LintContext context(source, {});

  const std::vector<const ast::Item*> items = addresses(context.items());
  ASSERT_GT(items.size(), 8u);
  for (std::size_t at = 0; at < items.size(); ++at) {
    EXPECT_EQ(addresses(context.items_inside(*items[at])), within(items, at)) << "item " << at;
  }
  const std::vector<const ast::Stmt*> stmts = addresses(context.stmts());
  ASSERT_GT(stmts.size(), 6u);
  for (std::size_t at = 0; at < stmts.size(); ++at) {
    std::vector<const ast::Stmt*> run{stmts[at]};
    std::ranges::copy(within(stmts, at), std::back_inserter(run));
    EXPECT_EQ(addresses(context.stmts_within(*stmts[at])), run) << "statement " << at;
  }

  const ParsedSource other = ParsedSource::parse(Nested);
  const LintContext other_context(other, {});
  EXPECT_ANY_THROW(static_cast<void>(context.items_inside(*other_context.items().begin())));
  EXPECT_ANY_THROW(static_cast<void>(context.stmts_within(*other_context.stmts().begin())));
}

// The rules look through the list for operations, casts and calls, wherever they are nested: inside a call's
// arguments, an index or a conditional. Names, numbers and strings hold nothing and are left out.
TEST(LintContext, ListsEveryExpressionMadeOfOthersBeforeItsOperands) {
  const ParsedSource source = ParsedSource::parse(
      "module m;\n"
      "  assign y = s ? (t ? a : b) : f(g(c[k + 1]), 8'h1, \"x\");\n"
      "  initial void'(h(-d));\n"
      "endmodule\n");
  ASSERT_EQ(source.parse_errors, 0u);
  const LintContext context(source, {});
  std::vector<std::string_view> texts;
  for (const ast::Expr& expr : context.exprs()) texts.push_back(expr.range.slice(context.text()));
  EXPECT_EQ(texts, (std::vector<std::string_view>{
                       R"(s ? (t ? a : b) : f(g(c[k + 1]), 8'h1, "x"))",
                       "(t ? a : b)",
                       "t ? a : b",
                       R"(f(g(c[k + 1]), 8'h1, "x"))",
                       "g(c[k + 1])",
                       "c[k + 1]",
                       "k + 1",
                       "void'(h(-d))",
                       "h(-d)",
                       "-d",
                   }));
}

}  // namespace
}  // namespace vlog_linter
