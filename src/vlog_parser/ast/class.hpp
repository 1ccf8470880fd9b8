// Classes and constraints.
#pragma once

#include "vlog_parser/ast/instance.hpp"
#include "vlog_parser/ast/module.hpp"

namespace vlog_parser::ast {

// `extends base #(params)`
struct ClassExtends {
  Comments before_keyword;
  JoinedName base;
  const ParamAssignments* params = nullptr;  // optional
  TextRange range;
};

struct ClassDecl {
  List<Qualifier> qualifiers;  // an interface class has `interface` as its last
  Comments class_comments;
  Kw lifetime = Kw::None;  // optional
  Name name;
  const ParamPortList* params = nullptr;  // optional
  const ClassExtends* extends = nullptr;  // optional
  Comments before_implements;
  List<JoinedName> implements;
  Comments semi_comments;
  List<Item> items;
  Comments end_comments;
  Label end_label;
};

struct ConstraintItem;

// `{ items }`, or the single item after `->`, `if`, `else` or `foreach`.
struct ConstraintSet {
  List<ConstraintItem> items;
  Comments end_comments;
  TextRange range;
  bool braced = false;
};

// `soft expr;`
struct ConstraintExpr {
  bool soft = false;
  Comments soft_comments;
  const Expr* expr = nullptr;
};

// `cond -> body`
struct ConstraintImplies {
  const Expr* cond = nullptr;
  Sparse<LabelComments> arrow_comments;
  ConstraintSet body;
};

struct ConstraintIf {
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  ConstraintSet then_set;
  Comments else_comments, else_body_comments;
  const ConstraintSet* else_set = nullptr;  // optional
};

struct ConstraintForeach {
  Sparse<ParenComments> paren_comments;
  ForeachTarget target;
  ConstraintSet body;
};

// `solve a, b before c;`
struct SolveBefore {
  List<ExprItem> solve;
  Comments before_comments;
  List<ExprItem> before;
};

// `unique { values };`
struct ConstraintUnique {
  Comments unique_comments;
  List<ExprItem> values;
};

// `disable soft target;`
struct DisableSoft {
  Sparse<LabelComments> disable_comments;  // around `soft`
  const Expr* target = nullptr;
};

using ConstraintItemKind = OneOf<ConstraintExpr, ConstraintImplies, ConstraintIf, ConstraintForeach, SolveBefore,
                                 ConstraintUnique, DisableSoft, Directive, Empty>;

struct ConstraintItem : ConstraintItemKind {
  TextRange range;
  Meta meta;
  Comments semi_comments;
};

struct ConstraintDecl {
  List<Qualifier> qualifiers;
  Comments keyword_comments;
  List<ScopeSeg> scope;
  Name name;
  Comments name_comments;
  const ConstraintSet* body = nullptr;  // optional: a prototype has none
  Comments semi_comments;
  bool has_semi = false;
};

}  // namespace vlog_parser::ast
