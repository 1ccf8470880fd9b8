// Concurrent assertions, properties and sequences. One expression type, Prop, serves both of the last two.
#pragma once

#include "vlog_parser/ast/stmt.hpp"

namespace vlog_parser::ast {

struct Prop;

// `disable iff (cond)`; as an item, `default disable iff cond;`
struct DisableIff {
  Comments before_disable, after_disable, after_iff, after_open;
  const Expr* cond = nullptr;
  Comments before_close;
  Comments before_semi;  // only in the item
  bool parens = false;
};

// `@(clock) disable iff (reset) prop`
struct PropSpec {
  Comments leading;
  const SensList* clock = nullptr;      // optional
  const DisableIff* disable = nullptr;  // optional
  Comments before_prop;
  const Prop* prop = nullptr;
};

// The inside of a bracket: `lo : hi`, a lone `*` or `+`, or nothing.
struct SvaRange {
  Comments after_open;
  Sym shorthand = Sym::None;  // optional
  const Expr* lo = nullptr;   // optional
  Comments before_colon, after_colon;
  const Expr* hi = nullptr;  // optional
  Comments before_close;
};

// `##count` or `##[bounds]`: exactly one is present.
struct CycleDelay {
  Comments after_hashes;
  const Expr* count = nullptr;
  const SvaRange* bounds = nullptr;
};

// `, x = y` or `, x++` after a sequence
struct MatchItem {
  Comments before_comma;
  Meta meta;
  ForStep step;
  TextRange range;
};

struct ParenProp {
  Comments after_open;
  const Prop* inner = nullptr;
  List<MatchItem> match_items;
  Comments before_close;
};

// The operator is either `op` ("and", "until", "|->", ...) or `delay`.
struct PropBinary {
  const Prop* lhs = nullptr;
  std::string_view op;
  const CycleDelay* delay = nullptr;
  Sparse<LabelComments> op_comments;
  const Prop* rhs = nullptr;
};

// `not p`, `s_eventually [2:5] p`, ...
struct PropUnary {
  std::string_view op;
  Comments after_op;
  const SvaRange* bounds = nullptr;  // optional
  Comments after_bounds;
  const Prop* operand = nullptr;
};

// `strong(...)`, `weak(...)`, `first_match(...)`
struct PropCall {
  std::string_view name;
  Comments before_open;
  ParenProp argument;
};

// `accept_on (cond) body` and its kin
struct PropAbort {
  std::string_view keyword;
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  const Prop* body = nullptr;
};

// `##1 body`
struct PropDelay {
  CycleDelay delay;
  Comments after_delay;
  const Prop* body = nullptr;
};

// `operand [* 2]`, also with `=` and `->`. In `[+]` there is no `op`: the `+` is the shorthand of `bounds`.
struct SvaRepeat {
  const Prop* operand = nullptr;
  Comments before_open;
  Sym op = Sym::None;
  Comments after_op;
  SvaRange bounds;
};

struct PropIf {
  Sparse<ParenComments> paren_comments;
  const Expr* cond = nullptr;
  const Prop* then_prop = nullptr;
  Comments before_else, after_else;
  const Prop* else_prop = nullptr;  // optional
};

struct PropCaseItem {
  Meta meta;
  bool is_default = false;
  List<ExprItem> labels;
  Comments before_colon, after_colon;
  const Prop* body = nullptr;
  Comments before_semi;
  TextRange range;
};

struct PropCase {
  Sparse<ParenComments> paren_comments;
  const Expr* subject = nullptr;
  List<PropCaseItem> items;
  Comments before_endcase;
};

// A PropSpec here is a clock or a reset written inside parentheses.
using PropKind = OneOf<Expr, ParenProp, PropBinary, PropUnary, PropCall, PropAbort, PropDelay, SvaRepeat, PropIf,
                       PropCase, PropSpec>;

struct Prop : PropKind {
  TextRange range;
};

// Without either statement it is a lone `;`.
struct ActionBlock {
  Comments semi_comments;
  const Stmt* pass_stmt = nullptr;  // optional
  Comments else_before, else_after;
  const Stmt* else_stmt = nullptr;  // optional
};

// `label : assert property (spec) action`
struct AssertionDecl {
  Label label;
  std::string_view keyword;  // "assert", "assume", "cover", "restrict" or "expect"
  Comments kind_comments;
  Kw kind_keyword = Kw::None;  // optional: `property` or `sequence`
  Sparse<ParenComments> paren_comments;
  PropSpec spec;
  ActionBlock action;
};

// `property name(ports); locals spec; endproperty`, or the same with `sequence`
struct PropSeqDecl {
  Kw keyword = Kw::Property;
  Comments name_comments;
  Name name;
  Comments ports_comments;
  TfPorts ports;
  Comments header_semi_comments;
  List<Item> locals;
  PropSpec spec;
  Comments body_semi_comments;
  bool body_semi = false;
  Comments end_comments;
  Label end_label;
};

}  // namespace vlog_parser::ast
