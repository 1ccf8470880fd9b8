// Instantiations, gates, continuous assignments and `bind`.
#pragma once

#include "vlog_parser/ast/decl.hpp"

namespace vlog_parser::ast {

// After the `.` of a named connection, and around its parentheses.
struct ConnectionComments {
  Comments after_dot, before_open, after_open, before_close;

  bool empty() const { return all_empty(after_dot, before_open, after_open, before_close); }
};

// `.name(value)`, `.name`, `.*`, or a value by position. A generated file has hundreds of thousands of them, nearly
// all with a value, so the value's expression is held in place.
struct Connection {
  Name name;  // "*" for `.*`; by position: empty, at the start of the connection
  Sparse<ConnectionComments> comments;
  Expr held_value;  // of no kind when there is no value; read through `value()`
  TextRange range;

  const Expr* value() const {
    return held_value.has_kind() ? &held_value : nullptr;
  }  // optional; an EmptyExpr for `.name()`
  bool is_positional() const { return name.text.empty(); }
  bool is_wildcard() const { return name.text == "*"; }
};

static_assert(sizeof(Connection) == 64, "a connection holds its value's expression");

// `#(connections)`
struct ParamAssignments {
  Comments before_hash, after_hash;
  List<ListElem<Connection>> connections;
  List<ListDirective> directives;
  Comments empty_comments;  // inside a list with no element and no directive
};

// `name [dims] (connections)`
struct Instance {
  Meta meta;
  Name name;
  base::ThinSpan<Dim> dims;  // few instances are arrays
  Comments before_open;
  PackedList<ListElem<Connection>> connections;
  TextRange range;
  // Read as an ordered list: every connection is positional, and one without a value is the empty position
  // of `u (a, , b)`. An empty list is ordered.
  bool ordered = true;
  List<ListDirective> directives;
  Comments empty_comments;  // inside a list with no element and no directive
};

static_assert(sizeof(Instance) == 96, "an instance's connections lie beside its small fields");

struct Instantiation {
  JoinedName module_name;
  const ParamAssignments* params = nullptr;  // optional
  List<Instance> instances;
  Comments before_semi;
};

struct DelayValue {
  Comments before, after;
  const Expr* expr = nullptr;
};

struct GateInstance {
  Meta meta;
  std::optional<Name> name;
  Comments before_open;
  List<ExprItem> terminals;
  TextRange range;
};

// `nand (strong0, weak1) #(1, 2) g (y, a, b);`
struct GateInstantiation {
  Kw keyword = Kw::None;
  const DriveStrength* drive = nullptr;  // optional
  Comments before_hash, after_hash;
  List<DelayValue> delays;
  List<GateInstance> instances;
  Comments before_semi;
};

struct AssignPair {
  Meta meta;
  const Expr* lhs = nullptr;
  Sparse<LabelComments> eq_comments;
  const Expr* rhs = nullptr;
  TextRange range;
};

// The drive strength and the delay that few continuous assignments have.
struct ContAssignExtras {
  const DriveStrength* drive = nullptr;  // optional
  Comments after_hash;
  const Expr* delay = nullptr;  // optional
  Comments after_delay;

  bool empty() const { return !drive && !delay && all_empty(after_hash, after_delay); }
};

// `assign #delay a = b, c = d;`
struct ContAssign {
  Sparse<ContAssignExtras> extras;
  List<AssignPair> assigns;

  const DriveStrength* drive() const { return extras->drive; }  // optional
  const Expr* delay() const { return extras->delay; }           // optional
};

struct PathSegment {
  Name name;
  const Expr* index = nullptr;  // optional
};

// `bind target : instances inst`
struct BindDirective {
  Comments after_bind;
  List<PathSegment> target;
  TextRange target_range;
  List<JoinedName> instances;
  Comments before_inst;
  Instantiation inst;
};

}  // namespace vlog_parser::ast
