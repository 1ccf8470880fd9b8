// Procedural statements and their timing controls.
#pragma once

#include "vlog_parser/ast/decl.hpp"

namespace vlog_parser::ast {

enum class SensSeparator : std::uint8_t { None, Or, Comma };

// `posedge clk iff enable`
struct SensItem {
  Meta meta;
  SensSeparator separator = SensSeparator::None;  // what stands before it
  Kw edge = Kw::None;                             // optional
  Comments after_edge;
  const Expr* expr = nullptr;
  const Expr* iff = nullptr;  // optional
};

// `@*`, `@(*)`
struct SensStar {
  Comments before_star, after_star;
  bool parens = false;
};

// `@(a or b)`
struct SensItems {
  Comments after_at;
  List<SensItem> items;
};

// `@name`
struct SensBare {
  Comments after_at;
  const Expr* expr = nullptr;
};

struct SensList : OneOf<SensStar, SensItems, SensBare> {};

// `#value`
struct DelayControl {
  Comments comments;
  const Expr* value = nullptr;
};

struct TimingControl : OneOf<DelayControl, SensList> {};

// `begin : label ... end : label`
struct Block {
  Label label;
  List<Stmt> stmts;
  Comments end_comments;
  Label end_label;
};

struct Fork {
  Block block;
  Kw join_kw = Kw::Join;
};

struct If {
  Kw qualifier = Kw::None;  // optional: `unique`, `unique0` or `priority`
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  const Stmt* then_stmt = nullptr;
  List<ListDirective> else_directives;
  Comments else_comments;
  const Stmt* else_stmt = nullptr;  // optional
};

struct CaseItem {
  Meta meta;
  List<ExprItem> labels;    // empty for `default`
  Comments colon_comments;  // between `default` and its `:`
  const Stmt* stmt = nullptr;
  TextRange range;
};

struct Case {
  Kw qualifier = Kw::None;  // optional
  Kw keyword = Kw::Case;    // `case`, `casex` or `casez`
  bool inside = false;
  Sparse<ParenComments> paren_comments;
  const Expr* selector = nullptr;
  List<CaseItem> items;
  Comments end_comments;
};

// An assignment in the header of a `for` loop.
struct SimpleAssign {
  const Expr* lhs = nullptr;
  Sym op = Sym::Eq;
  Sparse<LabelComments> op_comments;
  const Expr* rhs = nullptr;
};

struct ForInit {
  const DataType* decl_type = nullptr;  // optional
  Comments comments;                    // before the variable
  SimpleAssign assign;
};

// `i += 2` or `i++`
struct ForStep : OneOf<SimpleAssign, Expr> {};

struct ForComments {
  Comments before_open, after_open;
  Comments before_first_semi, after_first_semi;
  Comments before_second_semi, after_second_semi;
  Comments before_close;

  bool empty() const {
    return all_empty(before_open, after_open, before_first_semi, after_first_semi, before_second_semi,
                     after_second_semi, before_close);
  }
};

// After a fault in the header, `cond` is an ErrorText of the whole header; the inits and steps before the fault stay.
struct For {
  List<ForInit> inits;
  const Expr* cond = nullptr;  // optional
  List<ForStep> steps;
  Sparse<ForComments> comments;
  const Stmt* body = nullptr;
};

struct While {
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  const Stmt* body = nullptr;
};

struct DoWhile {
  const Stmt* body = nullptr;
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
};

struct Repeat {
  Sparse<ParenComments> paren_comments;
  const Expr* count = nullptr;
  const Stmt* body = nullptr;
};

struct Forever {
  const Stmt* body = nullptr;
};

struct ForeachVar {
  Name name;  // empty for the middle slot of `[i, , j]`
  Comments comments_before, comments_after;
};

// `array[i, j]`
struct ForeachTarget {
  const Expr* array = nullptr;
  List<ForeachVar> vars;
  Sparse<SegmentComments> bracket_comments;
};

struct Foreach {
  Sparse<ParenComments> paren_comments;
  ForeachTarget target;
  const Stmt* body = nullptr;
};

// The labels of its items are their weights.
struct RandCase {
  List<CaseItem> items;
  Comments end_comments;
};

struct WaitFork {};

// `label : stmt`
struct Labeled {
  Name label;
  const Stmt* stmt = nullptr;
};

// `lhs op #timing rhs;`. `Sym::LessEq` makes it non-blocking.
struct Assign {
  const Expr* lhs = nullptr;
  Sym op = Sym::Eq;
  Sparse<LabelComments> op_comments;
  const TimingControl* timing = nullptr;  // optional
  const Expr* rhs = nullptr;
};

// `force lhs = rhs;`, `release lhs;`, `deassign lhs;`
struct ProcAssign {
  Kw keyword = Kw::None;
  const Expr* lhs = nullptr;
  const Expr* rhs = nullptr;  // optional
};

// `#1 body`, `@(event) body`
struct Timed {
  TimingControl control;
  const Stmt* body = nullptr;  // optional
};

struct Wait {
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  const Stmt* body = nullptr;  // optional
};

struct ExprStmt {
  const Expr* expr = nullptr;
};

// `-> target;`, `->> #timing target;`
struct EventTrigger {
  Sym op = Sym::Arrow;
  Comments after_op;
  const TimingControl* timing = nullptr;  // optional
  Comments after_timing;
  const Expr* target = nullptr;
};

struct Return {
  Comments comments;            // after the keyword
  const Expr* value = nullptr;  // optional
};

struct Break {};
struct Continue {};

struct Disable {
  JoinedName target;  // "fork", without segments, for `disable fork`
};

// `assert (cond) pass_stmt else else_stmt`, also with `assume` and `cover`
struct ImmediateAssert {
  Kw keyword = Kw::Assert;
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  const Stmt* pass_stmt = nullptr;  // optional
  Comments else_before;
  const Stmt* else_stmt = nullptr;  // optional
};

struct AssertionDecl;
struct RandSequence;

using StmtKind = OneOf<Block, Fork, If, Case, For, While, DoWhile, Repeat, Forever, Foreach, RandCase, WaitFork, Import,
                       Typedef, Labeled, Assign, ProcAssign, Timed, Wait, ExprStmt, EventTrigger, DataDecl, LetDecl,
                       RandSequence, ParamDecl, PortDecl, Return, Break, Continue, Disable, Directive, MacroCall,
                       Verbatim, AssertionDecl, ImmediateAssert, Empty, ErrorText>;

struct Stmt : StmtKind {
  TextRange range;  // from its first attribute
  Meta meta;
  Comments semi_comments;  // before the `;` that ends it
};

}  // namespace vlog_parser::ast
