// Generate constructs.
#pragma once

#include "vlog_parser/ast/stmt.hpp"

namespace vlog_parser::ast {

// The body of a branch, loop or case item: `begin ... end`, or exactly one item. Only a tolerant parse
// has one as an item of its own.
struct GenBlock {
  bool has_begin = false;
  Comments before_begin;
  Label label;
  List<Item> items;
  Comments before_end;
  Label end_label;
  TextRange range;
};

struct GenerateRegion {
  List<Item> items;
  Comments before_end;
};

// An `else` is followed by `else_if` or by `else_block`.
struct GenIf {
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  GenBlock then_block;
  const Comment* else_trailing = nullptr;  // optional: after the `end` that an `else` follows
  List<ListDirective> else_directives;
  Comments before_else;
  Comments before_else_if;               // between `else` and `if`
  const GenIf* else_if = nullptr;        // optional
  const GenBlock* else_block = nullptr;  // optional
  TextRange range;
};

struct GenFor {
  bool genvar = false;  // the loop declares its variable
  Comments after_genvar;
  SimpleAssign init;
  const Expr* cond = nullptr;
  ForStep step;
  Sparse<ForComments> comments;
  GenBlock body;
};

struct GenCaseItem {
  Meta meta;
  List<ExprItem> labels;  // empty for `default`
  Comments before_colon;  // between `default` and its `:`
  GenBlock body;
  TextRange range;
};

struct GenCase {
  Sparse<ParenComments> paren_comments;
  const Expr* selector = nullptr;
  List<GenCaseItem> items;
  Comments before_endcase;
};

}  // namespace vlog_parser::ast
