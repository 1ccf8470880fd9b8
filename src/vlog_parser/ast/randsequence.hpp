// The `randsequence` statement.
#pragma once

#include "vlog_parser/ast/stmt.hpp"

namespace vlog_parser::ast {

struct ProdItem;

// `{ statements }`
struct CodeBlock {
  List<Stmt> stmts;
  Comments before_close;
};

// `name` or `name(args)`
struct ProdCall {
  Name name;
  Comments before_args;
  List<ExprItem> args;
  bool has_parens = false;
};

struct ProdIf {
  Comments before_open;
  const Expr* cond = nullptr;
  const ProdItem* then_item = nullptr;
  Comments before_else, after_else;
  const ProdItem* else_item = nullptr;  // optional
};

struct ProdRepeat {
  Comments before_open;
  const Expr* count = nullptr;
  const ProdItem* item = nullptr;
};

struct ProdCaseItem {
  Meta meta;
  List<ExprItem> labels;
  Comments before_colon, after_colon;
  const ProdItem* item = nullptr;
  Comments before_semi;
  TextRange range;  // without the `;`
  bool is_default = false;
};

struct ProdCase {
  Comments before_open;
  const Expr* subject = nullptr;
  List<ProdCaseItem> arms;
  Comments before_end;
};

// `rand join (join_expr) items`
struct RandJoin {
  Comments after_rand;
  const Expr* join_expr = nullptr;  // optional
  List<ProdItem> items;
};

struct ProdItem : OneOf<ProdCall, CodeBlock, ProdIf, ProdRepeat, ProdCase, RandJoin> {};

// `:= value { code }`
struct Weight {
  Comments after_assign;
  const Expr* value = nullptr;
  const CodeBlock* code = nullptr;  // optional
};

struct Alternative {
  Comments before_bar;
  Comments leading;
  List<ProdItem> items;
  Comments before_weight;
  const Weight* weight = nullptr;  // optional
};

// `name(ports) : rule | rule;`
struct Production {
  Meta meta;
  const DataType* return_type = nullptr;  // optional
  Name name;
  TfPorts ports;
  Comments before_colon;
  List<Alternative> rules;
  Comments before_semi;
  TextRange range;  // without the `;`
};

struct RandSequence {
  Sparse<ParenComments> paren_comments;
  std::optional<Name> main;
  List<Production> productions;
  Comments before_end;
};

}  // namespace vlog_parser::ast
