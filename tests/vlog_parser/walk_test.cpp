// That the walk is complete and in order is checked on every case, by `inspect::faults`. These are its shortcuts.
#include "vlog_parser/walk.hpp"

#include <gmock/gmock.h>

#include "vlog_parser/parser.hpp"

namespace vlog_parser::ast {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The source of each child that `for_each` hands out.
std::vector<std::string_view> children(const SourceFile& file, const auto& node, const auto& for_each) {
  std::vector<std::string_view> texts;
  for_each(node, [&](const auto& child) { texts.push_back(child.range.slice(file.text())); });
  return texts;
}

TEST(Walk, ItemsAndBlocksOfAnElseChain) {
  const SourceFile file = *parse_source(
      "if (A) wire a; else if (B) begin if (C) wire b; end else wire c;"
      "sequence s; int local_variable; a; endsequence");
  EXPECT_THAT(children(file, file.items[0], for_each_child_item), ElementsAre("wire a;", "if (C) wire b;", "wire c;"));
  EXPECT_THAT(children(file, file.items[0], for_each_gen_block),
              ElementsAre("wire a;", "begin if (C) wire b; end", "wire c;"));
  EXPECT_THAT(children(file, file.items[1], for_each_child_item), IsEmpty());
}

TEST(Walk, NearestStatementsAndOperands) {
  const SourceFile file = *parse_source("initial if (c) f(a + 1, .n(b)); else begin g(); end");
  const Stmt& stmt = *file.items[0].procedure_body();
  EXPECT_THAT(children(file, stmt, for_each_child_stmt), ElementsAre("f(a + 1, .n(b));", "begin g(); end"));
  const Expr& call = *stmt.as<If>().then_stmt->as<ExprStmt>().expr;
  EXPECT_THAT(children(file, call, for_each_operand), ElementsAre("f", "a + 1", ".n(b)"));
}

}  // namespace
}  // namespace vlog_parser::ast
