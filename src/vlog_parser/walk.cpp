#include "vlog_parser/walk.hpp"

namespace vlog_parser::ast {
namespace {

// `walk` has one overload for each kind of node and none that takes any node, so that a new kind does not
// compile until its children are named here.
class Walker {
 public:
  explicit Walker(Visitor& visitor) : visitor_(visitor) {}

  template <class... Nodes>
  void operator()(const Nodes&... nodes) const {
    (walk(nodes), ...);
  }

  // Opens a node whatever its kind.
  template <class... Kinds>
  void open(const OneOf<Kinds...>& node) const {
    node.visit(*this);
  }

  void open(const DataType& node) const { (*this)(node.enum_type(), node.struct_type(), node.packed_dims); }

 private:
  template <class... Nodes>
  void all(const Nodes&... nodes) const {
    (*this)(nodes...);
  }

  // Where the walk stops and the visitor decides.
  void walk(const Item& node) const { visitor_.item(node); }
  void walk(const Stmt& node) const { visitor_.stmt(node); }
  void walk(const Expr& node) const { visitor_.expr(node); }
  void walk(const DataType& node) const { visitor_.data_type(node); }
  void walk(const GenBlock& node) const { visitor_.gen_block(node); }
  void walk(const SimpleAssign& node) const { visitor_.simple_assign(node); }
  void walk(const ConstraintItem& node) const { visitor_.constraint(node); }
  void walk(const CoverItem& node) const { visitor_.cover_item(node); }
  void walk(const BinItem& node) const { visitor_.bin_item(node); }
  void walk(const CodeBlock& node) const { visitor_.code_block(node); }
  void walk(const ProdCall& node) const { visitor_.prod_call(node); }

  // Containers.
  template <class T>
  void walk(const T* node) const {
    if (node) walk(*node);
  }
  template <class T>
  void walk(const std::optional<T>& node) const {
    if (node) walk(*node);
  }
  template <class T>
  void walk(List<T> nodes) const {
    for (const T& node : nodes) walk(node);
  }
  template <class T>
  void walk(PackedList<T> nodes) const {
    for (const T& node : nodes) walk(node);
  }
  template <class T>
  void walk(base::ThinSpan<T> nodes) const {
    for (const T& node : nodes) walk(node);
  }
  template <class T>
  void walk(const ListElem<T>& element) const {
    if (!element.raw()) walk(element.value);
  }
  template <class... Kinds>
  void walk(const OneOf<Kinds...>& node) const {
    open(node);
  }

  // Text.
  void walk(const Directive&) const {}
  void walk(const MacroCall&) const {}
  void walk(const Verbatim&) const {}
  void walk(const ErrorText&) const {}
  void walk(const Empty&) const {}

  // Expressions.
  void walk(const ExprItem& node) const { all(node.expr); }
  void walk(const Ident&) const {}
  void walk(const Number&) const {}
  void walk(const StringLit&) const {}
  void walk(const EmptyExpr&) const {}
  void walk(const Unary& node) const { all(node.operand); }
  void walk(const Binary& node) const { all(node.lhs, node.rhs); }
  void walk(const Conditional& node) const { all(node.cond, node.then_expr, node.else_expr); }
  void walk(const Call& node) const { all(node.callee, node.args); }
  void walk(const New& node) const { all(node.operand); }
  void walk(const Index& node) const { all(node.base, node.index); }
  void walk(const PartSelect& node) const { all(node.base, node.left, node.right); }
  void walk(const Member& node) const { all(node.base); }
  void walk(const Scoped& node) const { all(node.base); }
  void walk(const Specialize& node) const { all(node.base); }
  void walk(const Concat& node) const { all(node.items); }
  void walk(const Replicate& node) const { all(node.count, node.items); }
  void walk(const Stream& node) const { all(node.slice, node.items); }
  void walk(const StreamWith& node) const { all(node.operand, node.range.lo, node.range.hi); }
  void walk(const Paren& node) const { all(node.inner); }
  void walk(const Cast& node) const { all(node.target, node.operand); }
  void walk(const PatternItem& node) const { all(node.key, node.value); }
  void walk(const Pattern& node) const { all(node.items); }
  void walk(const PatternReplicate& node) const { all(node.count, node.items); }
  void walk(const Postfix& node) const { all(node.operand); }
  void walk(const Inside& node) const { all(node.lhs, node.items); }
  void walk(const InsideMacro& node) const { all(node.lhs); }
  void walk(const WithExpr& node) const { all(node.base, node.expr); }
  void walk(const WithConstraints& node) const { all(node.base, node.body); }
  void walk(const DistItem& node) const { all(node.value, node.weight); }
  void walk(const Dist& node) const { all(node.lhs, node.items); }
  void walk(const NamedArg& node) const { all(node.value); }
  void walk(const ValueRange& node) const { all(node.lo, node.hi); }
  void walk(const TypeExpr& node) const { all(node.data_type); }
  void walk(const MinTypMax& node) const { all(node.min, node.typ, node.max); }

  // Types and declarations.
  void walk(const Dim& node) const { all(node.left, node.right); }
  void walk(const Declarator& node) const { all(node.dims(), node.init); }
  void walk(const EnumMember& node) const { all(node.dims, node.value); }
  void walk(const EnumType& node) const { all(node.base, node.members); }
  void walk(const StructMember& node) const { all(node.ty, node.declarators); }
  void walk(const StructType& node) const { all(node.members); }
  void walk(const NetDelay& node) const { all(node.value); }
  void walk(const DataDecl& node) const {
    if (node.delay() && node.delay()->after_type) return all(node.ty, node.delay(), node.declarators);
    all(node.delay(), node.ty, node.declarators);
  }
  void walk(const PortDecl& node) const { all(node.ty, node.declarators); }
  void walk(const ParamDecl& node) const { all(node.ty, node.declarators); }
  void walk(const Typedef& node) const { all(node.ty, node.dims); }
  void walk(const Import&) const {}
  void walk(const TfArg& node) const { all(node.data_type, node.dims, node.default_value); }
  void walk(const TfPorts& node) const { all(node.args); }
  void walk(const TfPrototype& node) const { all(node.return_type, node.ports); }
  void walk(const Subroutine& node) const { all(node.header, node.body); }
  void walk(const LetDecl& node) const { all(node.ports, node.value); }

  // Statements.
  void walk(const SensItem& node) const { all(node.expr, node.iff); }
  void walk(const SensStar&) const {}
  void walk(const SensItems& node) const { all(node.items); }
  void walk(const SensBare& node) const { all(node.expr); }
  void walk(const DelayControl& node) const { all(node.value); }
  void walk(const Block& node) const { all(node.stmts); }
  void walk(const Fork& node) const { all(node.block); }
  void walk(const If& node) const { all(node.cond, node.then_stmt, node.else_stmt); }
  void walk(const CaseItem& node) const { all(node.labels, node.stmt); }
  void walk(const Case& node) const { all(node.selector, node.items); }
  void walk(const ForInit& node) const { all(node.decl_type, node.assign); }
  void walk(const For& node) const { all(node.inits, node.cond, node.steps, node.body); }
  void walk(const While& node) const { all(node.cond, node.body); }
  void walk(const DoWhile& node) const { all(node.body, node.cond); }
  void walk(const Repeat& node) const { all(node.count, node.body); }
  void walk(const Forever& node) const { all(node.body); }
  void walk(const Foreach& node) const { all(node.target.array, node.body); }
  void walk(const RandCase& node) const { all(node.items); }
  void walk(const WaitFork&) const {}
  void walk(const Labeled& node) const { all(node.stmt); }
  void walk(const Assign& node) const { all(node.lhs, node.timing, node.rhs); }
  void walk(const ProcAssign& node) const { all(node.lhs, node.rhs); }
  void walk(const Timed& node) const { all(node.control, node.body); }
  void walk(const Wait& node) const { all(node.cond, node.body); }
  void walk(const ExprStmt& node) const { all(node.expr); }
  void walk(const EventTrigger& node) const { all(node.timing, node.target); }
  void walk(const Return& node) const { all(node.value); }
  void walk(const Break&) const {}
  void walk(const Continue&) const {}
  void walk(const Disable&) const {}
  void walk(const ImmediateAssert& node) const { all(node.cond, node.pass_stmt, node.else_stmt); }

  // `randsequence`.
  void walk(const ProdIf& node) const { all(node.cond, node.then_item, node.else_item); }
  void walk(const ProdRepeat& node) const { all(node.count, node.item); }
  void walk(const ProdCaseItem& node) const { all(node.labels, node.item); }
  void walk(const ProdCase& node) const { all(node.subject, node.arms); }
  void walk(const RandJoin& node) const { all(node.join_expr, node.items); }
  void walk(const Weight& node) const { all(node.value, node.code); }
  void walk(const Alternative& node) const { all(node.items, node.weight); }
  void walk(const Production& node) const { all(node.return_type, node.ports, node.rules); }
  void walk(const RandSequence& node) const { all(node.productions); }

  // Assertions, properties and sequences.
  void walk(const DisableIff& node) const { all(node.cond); }
  void walk(const PropSpec& node) const { all(node.clock, node.disable, node.prop); }
  void walk(const SvaRange& node) const { all(node.lo, node.hi); }
  void walk(const CycleDelay& node) const { all(node.count, node.bounds); }
  void walk(const MatchItem& node) const { all(node.step); }
  void walk(const ParenProp& node) const { all(node.inner, node.match_items); }
  void walk(const PropBinary& node) const { all(node.lhs, node.delay, node.rhs); }
  void walk(const PropUnary& node) const { all(node.bounds, node.operand); }
  void walk(const PropCall& node) const { all(node.argument); }
  void walk(const PropAbort& node) const { all(node.cond, node.body); }
  void walk(const PropDelay& node) const { all(node.delay, node.body); }
  void walk(const SvaRepeat& node) const { all(node.operand, node.bounds); }
  void walk(const PropIf& node) const { all(node.cond, node.then_prop, node.else_prop); }
  void walk(const PropCaseItem& node) const { all(node.labels, node.body); }
  void walk(const PropCase& node) const { all(node.subject, node.items); }
  void walk(const AssertionDecl& node) const { all(node.spec, node.action.pass_stmt, node.action.else_stmt); }
  void walk(const PropSeqDecl& node) const { all(node.ports, node.locals, node.spec); }

  // Design units.
  void walk(const ParamPort& node) const { all(node.data_type, node.dims, node.default_value); }
  void walk(const ParamPortList& node) const { all(node.params); }
  void walk(const AnsiPort& node) const { all(node.data_type, node.dims, node.default_value); }
  void walk(const ModuleDecl& node) const { all(node.params, node.ports.ansi, node.items); }
  void walk(const PackageDecl& node) const { all(node.items); }
  void walk(const Export&) const {}
  void walk(const DpiExport&) const {}
  void walk(const ModportPort& node) const { all(node.prototype); }
  void walk(const ModportDecl& node) const { all(node.ports); }
  void walk(const Modport& node) const { all(node.decls); }
  void walk(const ClockingDelay& node) const { all(node.value); }
  void walk(const ClockingSkew& node) const { all(node.delay); }
  void walk(const ClockingDefault& node) const { all(node.skew); }
  void walk(const ClockingDefaults& node) const { all(node.input, node.output); }
  void walk(const ClockingSignal& node) const { all(node.value); }
  void walk(const ClockingSignals& node) const { all(node.skew, node.signals); }
  void walk(const ClockingDecl& node) const { all(node.event, node.items); }

  // Their items.
  void walk(const ElabTask& node) const { all(node.call); }
  void walk(const TimeUnit&) const {}
  void walk(const Always& node) const { all(node.stmt); }
  void walk(const Initial& node) const { all(node.stmt); }
  void walk(const Final& node) const { all(node.stmt); }
  void walk(const Genvar&) const {}
  void walk(const DefparamPair& node) const { all(node.target, node.value); }
  void walk(const Defparam& node) const { all(node.pairs); }
  void walk(const Alias& node) const { all(node.nets); }
  void walk(const Connection& node) const { all(node.value()); }
  void walk(const ParamAssignments& node) const { all(node.connections); }
  void walk(const Instance& node) const { all(node.dims, node.connections); }
  void walk(const Instantiation& node) const { all(node.params, node.instances); }
  void walk(const DelayValue& node) const { all(node.expr); }
  void walk(const GateInstance& node) const { all(node.terminals); }
  void walk(const GateInstantiation& node) const { all(node.delays, node.instances); }
  void walk(const AssignPair& node) const { all(node.lhs, node.rhs); }
  void walk(const ContAssign& node) const { all(node.delay(), node.assigns); }
  void walk(const PathSegment& node) const { all(node.index); }
  void walk(const BindDirective& node) const { all(node.target, node.inst); }

  // Generate constructs.
  void walk(const GenerateRegion& node) const { all(node.items); }
  void walk(const GenIf& node) const { all(node.cond, node.then_block, node.else_if, node.else_block); }
  void walk(const GenFor& node) const { all(node.init, node.cond, node.step, node.body); }
  void walk(const GenCaseItem& node) const { all(node.labels, node.body); }
  void walk(const GenCase& node) const { all(node.selector, node.items); }

  // Classes and constraints.
  void walk(const ClassExtends& node) const { all(node.params); }
  void walk(const ClassDecl& node) const { all(node.params, node.extends, node.items); }
  void walk(const ConstraintSet& node) const { all(node.items); }
  void walk(const ConstraintExpr& node) const { all(node.expr); }
  void walk(const ConstraintImplies& node) const { all(node.cond, node.body); }
  void walk(const ConstraintIf& node) const { all(node.cond, node.then_set, node.else_set); }
  void walk(const ConstraintForeach& node) const { all(node.target.array, node.body); }
  void walk(const SolveBefore& node) const { all(node.solve, node.before); }
  void walk(const ConstraintUnique& node) const { all(node.values); }
  void walk(const DisableSoft& node) const { all(node.target); }
  void walk(const ConstraintDecl& node) const { all(node.body); }

  // Covergroups.
  void walk(const BinWith& node) const { all(node.expr); }
  void walk(const OptionAssign& node) const { all(node.target, node.value); }
  void walk(const BinsofSel& node) const { all(node.target, node.values); }
  void walk(const SelectNot& node) const { all(node.operand); }
  void walk(const SelectAndOr& node) const { all(node.lhs, node.rhs); }
  void walk(const SelectParen& node) const { all(node.inner); }
  void walk(const TransRepeat& node) const { all(node.lo, node.hi); }
  void walk(const TransRange& node) const { all(node.items, node.repeat); }
  void walk(const TransSet& node) const { all(node.ranges); }
  void walk(const BinValues& node) const { all(node.values); }
  void walk(const BinTransitions& node) const { all(node.sets); }
  void walk(const BinDefault&) const {}
  void walk(const BinDefaultSequence&) const {}
  void walk(const BinArray& node) const { all(node.size); }
  void walk(const BinDecl& node) const { all(node.array, node.spec, node.with, node.iff); }
  void walk(const CoverBody& node) const { all(node.items); }
  void walk(const CoverpointDecl& node) const { all(node.expr, node.iff, node.body); }
  void walk(const CrossDecl& node) const { all(node.items, node.iff, node.body); }
  void walk(const SampleFn& node) const { all(node.ports); }
  void walk(const CovergroupDecl& node) const { all(node.ports, node.clock, node.sample, node.items); }

  // Fragments.
  void walk(const StmtsFragment& node) const { all(node.stmts); }
  void walk(const EnumMembersFragment& node) const { all(node.members); }
  void walk(const CoverItemsFragment& node) const { all(node.items); }

  Visitor& visitor_;
};

// Hands on the children of one sort. It enters only data types, whose dimensions are expressions.
template <class Wanted>
class Children final : public Visitor {
 public:
  explicit Children(base::FunctionRef<void(const Wanted&)> callback) : callback_(callback) {}

  void item(const Item& node) override { offer(node); }
  void stmt(const Stmt& node) override { offer(node); }
  void expr(const Expr& node) override { offer(node); }

 private:
  void offer(const Wanted& node) { callback_(node); }
  void offer(const auto&) {}

  base::FunctionRef<void(const Wanted&)> callback_;
};

}  // namespace

void Visitor::item(const Item& node) { walk_children(node, *this); }
void Visitor::stmt(const Stmt& node) { walk_children(node, *this); }
void Visitor::expr(const Expr& node) { walk_children(node, *this); }
void Visitor::data_type(const DataType& node) { walk_children(node, *this); }
void Visitor::gen_block(const GenBlock& node) { Walker{*this}(node.items); }
void Visitor::simple_assign(const SimpleAssign& node) { Walker{*this}(node.lhs, node.rhs); }
void Visitor::constraint(const ConstraintItem& node) { walk_children(node, *this); }
void Visitor::cover_item(const CoverItem& node) { walk_children(node, *this); }
void Visitor::bin_item(const BinItem& node) { walk_children(node, *this); }
void Visitor::code_block(const CodeBlock& node) { Walker{*this}(node.stmts); }
void Visitor::prod_call(const ProdCall& node) { Walker{*this}(node.args); }

void walk_children(const SourceFile& node, Visitor& visitor) { Walker{visitor}(node.items, node.fragment); }
void walk_children(const Item& node, Visitor& visitor) { Walker{visitor}.open(node); }
void walk_children(const Stmt& node, Visitor& visitor) { Walker{visitor}.open(node); }
void walk_children(const Expr& node, Visitor& visitor) { Walker{visitor}.open(node); }
void walk_children(const DataType& node, Visitor& visitor) { Walker{visitor}.open(node); }

void walk_children(const Dim& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const ParamPort& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const SensList& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const TimingControl& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const ForStep& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const PropSpec& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const ConstraintItem& node, Visitor& visitor) { Walker{visitor}.open(node); }
void walk_children(const CoverItem& node, Visitor& visitor) { Walker{visitor}.open(node); }
void walk_children(const BinItem& node, Visitor& visitor) { Walker{visitor}.open(node); }
void walk_children(const BinSpec& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const Alternative& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const TfPrototype& node, Visitor& visitor) { Walker{visitor}(node); }
void walk_children(const ClockingItem& node, Visitor& visitor) { Walker{visitor}(node); }

void for_each_child_item(const Item& item, base::FunctionRef<void(const Item&)> callback) {
  if (!item.is<ModuleDecl, PackageDecl, ClassDecl, GenerateRegion, GenBlock, GenIf, GenFor, GenCase>()) return;
  Children<Item> children(callback);
  walk_children(item, children);
}

void for_each_gen_block(const Item& item, base::FunctionRef<void(const GenBlock&)> callback) {
  for (const GenIf* branch = item.get_if<GenIf>(); branch; branch = branch->else_if) {
    callback(branch->then_block);
    if (branch->else_block) callback(*branch->else_block);
  }
  if (const auto* loop = item.get_if<GenFor>()) callback(loop->body);
  if (const auto* choice = item.get_if<GenCase>()) {
    for (const GenCaseItem& arm : choice->items) callback(arm.body);
  }
}

void for_each_child_stmt(const Stmt& stmt, base::FunctionRef<void(const Stmt&)> callback) {
  Children<Stmt> children(callback);
  walk_children(stmt, children);
}

void for_each_operand(const Expr& expr, base::FunctionRef<void(const Expr&)> callback) {
  Children<Expr> children(callback);
  walk_children(expr, children);
}

}  // namespace vlog_parser::ast
