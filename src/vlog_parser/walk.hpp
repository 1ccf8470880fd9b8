// The one way to walk the tree. Only walk.cpp knows where the children of each kind of node are.
#pragma once

#include "base/function_ref.hpp"
#include "vlog_parser/ast.hpp"

namespace vlog_parser::ast {

// Each hook descends into its node. Override the ones you need, and call `walk_children` from them to go on.
class Visitor {
 public:
  virtual void item(const Item& node);
  virtual void stmt(const Stmt& node);
  virtual void expr(const Expr& node);
  virtual void data_type(const DataType& node);

  // The parts between those that open a scope, or in which names are read by rules of their own.
  virtual void gen_block(const GenBlock& node);
  virtual void simple_assign(const SimpleAssign& node);
  virtual void constraint(const ConstraintItem& node);
  virtual void cover_item(const CoverItem& node);
  virtual void bin_item(const BinItem& node);
  virtual void code_block(const CodeBlock& node);
  virtual void prod_call(const ProdCall& node);

 protected:
  ~Visitor() = default;
};

// Hands the visitor the nearest items, statements, expressions and data types below a node, in source order,
// through whatever lies between: ports, dimensions, connections, case items, constraints, properties, bins.
// What was kept as text has no children.
void walk_children(const SourceFile& node, Visitor& visitor);
void walk_children(const Item& node, Visitor& visitor);
void walk_children(const Stmt& node, Visitor& visitor);
void walk_children(const Expr& node, Visitor& visitor);
void walk_children(const DataType& node, Visitor& visitor);

// The same for the parts that a reader takes one by one, to treat their neighbours specially.
void walk_children(const Dim& node, Visitor& visitor);
void walk_children(const ParamPort& node, Visitor& visitor);
void walk_children(const SensList& node, Visitor& visitor);
void walk_children(const TimingControl& node, Visitor& visitor);
void walk_children(const ForStep& node, Visitor& visitor);
void walk_children(const PropSpec& node, Visitor& visitor);
void walk_children(const ConstraintItem& node, Visitor& visitor);
void walk_children(const CoverItem& node, Visitor& visitor);
void walk_children(const BinItem& node, Visitor& visitor);
void walk_children(const BinSpec& node, Visitor& visitor);
void walk_children(const Alternative& node, Visitor& visitor);
void walk_children(const TfPrototype& node, Visitor& visitor);
void walk_children(const ClockingItem& node, Visitor& visitor);

// The items directly inside a design unit, package, class or generate construct.
void for_each_child_item(const Item& item, base::FunctionRef<void(const Item&)> callback);

// The blocks of a generate `if` with its whole `else` chain, of a generate `for` or of a generate `case`.
void for_each_gen_block(const Item& item, base::FunctionRef<void(const GenBlock&)> callback);

// The statements directly inside a statement, also those of an action block and of a `randsequence`.
void for_each_child_stmt(const Stmt& stmt, base::FunctionRef<void(const Stmt&)> callback);

// The nearest expressions inside an expression.
void for_each_operand(const Expr& expr, base::FunctionRef<void(const Expr&)> callback);

}  // namespace vlog_parser::ast
