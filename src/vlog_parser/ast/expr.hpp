// Expressions.
#pragma once

#include "vlog_parser/ast/node.hpp"

namespace vlog_parser::ast {

struct DataType;
struct ConstraintSet;

// An element of a comma list of expressions.
struct ExprItem {
  Meta meta;
  const Expr* expr = nullptr;
  TextRange range;
};

// Also a system name, a macro use, a lone `$`, and the `default` key of a pattern.
struct Ident {
  std::string_view name;
};

struct Number {
  std::string_view text;
};

struct StringLit {
  std::string_view text;  // with its quotes
};

template <>
inline constexpr bool held_in_place<Ident> = true;
template <>
inline constexpr bool held_in_place<Number> = true;
template <>
inline constexpr bool held_in_place<StringLit> = true;

// The omitted argument of `f(a, , b)`, or the `()` of `.name()`.
struct EmptyExpr {
  Comments comments;
};

struct Unary {
  Sym op = Sym::None;
  Comments op_comments;
  const Expr* operand = nullptr;
};

// Also `->` and `<->`.
struct Binary {
  const Expr* lhs = nullptr;
  Sym op = Sym::None;
  const Expr* rhs = nullptr;
  Sparse<LabelComments> comments;
};

struct Conditional {
  const Expr* cond = nullptr;
  const Expr* then_expr = nullptr;
  const Expr* else_expr = nullptr;
  Sparse<ArgComments> comments;  // before and after `?`, before and after `:`
};

struct Call {
  const Expr* callee = nullptr;
  List<ExprItem> args;
  Sparse<LabelComments> comments;  // before `(`, inside an empty `()`
};

// `new other`
struct New {
  const Expr* operand = nullptr;
};

// `base[index]`
struct Index {
  const Expr* base = nullptr;
  const Expr* index = nullptr;
  Sparse<SegmentComments> comments;
};

// `base[left : right]`, also with `+:` and `-:`
struct PartSelect {
  const Expr* base = nullptr;
  Sym op = Sym::None;
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  Sparse<SegmentComments> comments;
};

// `base.name`
struct Member {
  const Expr* base = nullptr;
  Name name;
  Sparse<LabelComments> comments;
};

// `base::name`
struct Scoped {
  const Expr* base = nullptr;
  Name name;
  Sparse<LabelComments> comments;
};

// `base #(...)`
struct Specialize {
  const Expr* base = nullptr;
  RawText params;
};

// `{a, b}`
struct Concat {
  List<ExprItem> items;
};

// `{count{a, b}}`
struct Replicate {
  Comments before_count;
  const Expr* count = nullptr;
  List<ExprItem> items;
};

struct StreamComments {
  Comments before_op, before_open, before_close;

  bool empty() const { return all_empty(before_op, before_open, before_close); }
};

// `{<< slice {a, b}}`
struct Stream {
  Sym op = Sym::None;
  const Expr* slice = nullptr;  // optional
  List<ExprItem> items;
  Sparse<StreamComments> comments;
};

// `with [lo op hi]`
struct StreamRange {
  Sparse<LabelComments> with_comments;
  const Expr* lo = nullptr;
  Sym op = Sym::None;
  const Expr* hi = nullptr;  // optional
  Sparse<SegmentComments> comments;
};

struct StreamWith {
  const Expr* operand = nullptr;
  StreamRange range;
};

struct Paren {
  const Expr* inner = nullptr;
  Comments open_comments, close_comments;
};

// `target'(operand)`, or `target'{...}` when braced: the operand is then the pattern.
struct Cast {
  const Expr* target = nullptr;
  Sparse<ArgComments> comments;  // before `'`, before `(`, after `(`, before `)`
  const Expr* operand = nullptr;
  bool braced = false;
};

struct PatternItem {
  Meta meta;
  const Expr* key = nullptr;  // optional
  const Expr* value = nullptr;
  TextRange range;
};

// `'{key: value, ...}`
struct Pattern {
  List<PatternItem> items;
};

// `'{count{a, b}}`
struct PatternReplicate {
  Comments before_count;
  const Expr* count = nullptr;
  List<ExprItem> items;
};

// `i++`
struct Postfix {
  const Expr* operand = nullptr;
  Sym op = Sym::None;
  Comments op_comments;
};

// `lhs inside {a, [b:c]}`
struct Inside {
  const Expr* lhs = nullptr;
  List<ExprItem> items;
  Sparse<LabelComments> comments;
};

// lhs inside `SET
struct InsideMacro {
  const Expr* lhs = nullptr;
  Name macro;
  Sparse<LabelComments> comments;
};

// `base with (expr)`; `expr` is the Paren.
struct WithExpr {
  const Expr* base = nullptr;
  const Expr* expr = nullptr;
  Sparse<LabelComments> comments;
};

using ConstraintBody = OneOf<ConstraintSet, Verbatim>;

// `base with {constraints}`
struct WithConstraints {
  const Expr* base = nullptr;
  ConstraintBody body;
  Sparse<LabelComments> comments;
};

struct DistItem {
  Meta meta;
  const Expr* value = nullptr;
  std::string_view weight_op;    // optional: ":=" or ":/"
  const Expr* weight = nullptr;  // optional
  Sparse<LabelComments> weight_comments;
  TextRange range;
};

// `lhs dist {a := 1, [b:c] :/ 2}`
struct Dist {
  const Expr* lhs = nullptr;
  Sparse<LabelComments> comments;
  List<DistItem> items;
};

// `.name(value)` in a call
struct NamedArg {
  Name name;
  const Expr* value = nullptr;
  Sparse<ArgComments> comments;  // after `.`, before `(`, after `(`, before `)`
};

// `[lo : hi]` in a set of values
struct ValueRange {
  const Expr* lo = nullptr;
  const Expr* hi = nullptr;
  Sparse<SegmentComments> comments;
};

// A data type that stands as an operand.
struct TypeExpr {
  const DataType* data_type = nullptr;
};

struct MinTypMax {
  const Expr* min = nullptr;
  const Expr* typ = nullptr;
  const Expr* max = nullptr;
  Sparse<ArgComments> comments;  // before and after each colon
};

using ExprKind =
    OneOf<Ident, Number, StringLit, EmptyExpr, Unary, Binary, Conditional, Call, New, Index, PartSelect, Member, Scoped,
          Specialize, Concat, Replicate, Stream, StreamWith, Paren, Cast, Pattern, PatternReplicate, Postfix, Inside,
          InsideMacro, WithExpr, WithConstraints, Dist, NamedArg, ValueRange, Verbatim, ErrorText, TypeExpr, MinTypMax>;

// The parser bounds the height of an expression, so its readers may recurse.
struct Expr : ExprKind {
  std::uint16_t height = 1;  // 1 without operands
  TextRange range;
};

static_assert(sizeof(Expr) == 24, "a name or a number is held in the 24 bytes of its expression");

}  // namespace vlog_parser::ast
