#pragma once

#include <vector>

#include "base/rows.hpp"
#include "base/scoped_value.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_semantic/resolve/types.hpp"

namespace vlog_semantic::resolve {

// Knows what each position in the tree makes of a name, and records the references. A position that is not singled
// out here holds values, read in the current scope.
class Resolver final : public ast::Visitor {
 public:
  Resolver(const Semantics& model, Storage& storage, const bind::Bindings& bindings)
      : model_(model),
        storage_(storage),
        bindings_(bindings),
        types_(model, storage, bindings),
        paths_(types_.paths()) {}

  // All references of the file, ascending.
  base::Rows<Reference> file(const ast::SourceFile& node);

 private:
  // A stretch of text whose plain names are first of all members of something else.
  struct Clause {
    enum class Kind : std::uint8_t { Randomize, Bind };
    Kind kind = Kind::Randomize;
    Site subject;  // the object, or the target
    TextRange range;
  };

  // The module or class whose ports or parameters a list of connections names.
  struct Formals {
    enum class Kind : std::uint8_t { Ports, Parameters };
    Kind kind = Kind::Ports;
    const Meaning& owner;
    // The candidates of a formal of an owner that the file does not declare, once the first formal needs them.
    mutable std::optional<Spellings> outside = std::nullopt;
  };

  // resolver.cpp
  void item(const ast::Item& node) override;
  void stmt(const ast::Stmt& node) override;
  template <class Node>
  void dispatch(const Node& node);
  void record(TextRange range, const Meaning& meaning);
  // Only a name or a concatenation declares one: a select or an operation at the position never does.
  void note_net_position(const ast::Expr& node) {
    if (node.is<ast::Ident, ast::Concat>()) net_positions_.push_back({.scope = scope_, .expr = &node});
  }
  void mark_implicit_nets();

  // plain_names.cpp
  Meaning name(const ast::Name& written, Want want);
  Meaning meaning_of(Name name, Want want);
  Meaning looked_up(ScopeId scope, Name name, Want want);
  Meaning in_randomize(const Clause& clause, Name name, Want want);
  Meaning in_bind(const Clause& clause, Name name, Want want);
  bool is_declared_in(const Meaning& meaning, const Clause& clause) const;
  bool may_be_declared_unseen(ScopeId scope, Name name, Want want) const;
  Meaning step(const Meaning& owner, const ast::Name& written, Access access);

  // expressions.cpp
  void expr(const ast::Expr& node) override;
  Meaning path(const ast::Expr& node, Want want);
  Meaning scoped(const ast::Scoped& node, Want want);
  void operands(const ast::Expr& node);
  Meaning call(const ast::Call& node);
  void arguments(ast::List<ast::ExprItem> list, std::optional<SymbolId> callee);
  std::optional<ScopeId> scope_of_formals(SymbolId callee) const;
  Site positional_site(SymbolId callee, ScopeId body, std::size_t position);
  void type_or_value(const ast::Expr& node);
  void with_expression(const ast::WithExpr& node);
  void with_constraints(const ast::WithConstraints& node, TextRange range);

  // patterns.cpp
  void value(const ast::Expr& node, base::FunctionRef<Site()> expected);
  void value_for(const ast::Expr& node, const Site& expected);
  void assignment(const ast::Expr& target, const ast::Expr* assigned);
  void pattern(const ast::Pattern& node, const Site& expected);
  Site pattern_key(const ast::Expr& key, const Site& expected);

  // raw_parameters.cpp
  class RawParameters;
  void raw_parameters(const ast::RawText& text, const Meaning& owner);

  // declarations.cpp
  void data_type(const ast::DataType& node) override { type(node); }
  Meaning type(const ast::DataType& node, bool is_virtual = false);
  void resolve(const ast::DataDecl& node);
  void resolve(const ast::PortDecl& node);
  void resolve(const ast::ParamDecl& node);
  void resolve(const ast::Typedef& node);
  void resolve(const ast::Import& node) { package_paths(node.paths); }
  void resolve(const ast::Export& node) { package_paths(node.paths); }
  void resolve(const ast::ModuleDecl& node);
  void resolve(const ast::PackageDecl& node);
  void resolve(const ast::ClassDecl& node);
  void resolve(const ast::Subroutine& node);
  void resolve(const ast::LetDecl& node);
  void resolve(const ast::ConstraintDecl& node);
  void resolve(const ast::PropSeqDecl& node);
  void resolve(const ast::DpiExport& node) { name(node.name, Want::Value); }
  void package_paths(ast::List<ast::ImportPath> paths);
  void header_parameters(const ast::ParamPortList* list);
  void formals(const ast::TfPorts& ports);
  void declarators(ScopeId holder, ast::List<ast::Declarator> list);
  void variable(ScopeId holder, const ast::Name& declared, ast::List<ast::Dim> dims, const ast::Expr* initial);
  void unpacked_dims(ast::List<ast::Dim> dims);
  std::optional<Meaning> class_member(const void* node, ast::List<ast::ScopeSeg> class_path, const ast::Name& member);

  // instances.cpp
  void resolve(const ast::Instantiation& node);
  void resolve(const ast::BindDirective& node);
  void resolve(const ast::GateInstantiation& node);
  void resolve(const ast::ContAssign& node);
  void resolve(const ast::Alias& node);
  void resolve(const ast::Defparam& node);
  void resolve(const ast::Modport& node);
  void resolve(const ast::ClockingDecl& node);
  void connections(ast::List<ast::ListElem<ast::Connection>> list, const Formals& formals);
  Meaning formal(const ast::Name& written, const Formals& formals);
  void modport_name(const ast::Name& written, Kw keyword);
  void skew(const ast::ClockingSkew& node);

  // blocks.cpp
  void gen_block(const ast::GenBlock& node) override;
  void simple_assign(const ast::SimpleAssign& node) override { assignment(*node.lhs, node.rhs); }
  void code_block(const ast::CodeBlock& node) override;
  void prod_call(const ast::ProdCall& node) override;
  void constraint(const ast::ConstraintItem& node) override;
  void cover_item(const ast::CoverItem& node) override;
  void bin_item(const ast::BinItem& node) override;
  void resolve(const ast::GenFor& node);
  void resolve(const ast::Block& node);
  void resolve(const ast::Fork& node) { resolve(node.block); }
  void resolve(const ast::Labeled& node);
  void resolve(const ast::For& node);
  void resolve(const ast::Foreach& node);
  void resolve(const ast::Assign& node);
  void resolve(const ast::ProcAssign& node) { assignment(*node.lhs, node.rhs); }
  void resolve(const ast::Return& node);
  void resolve(const ast::Disable& node);
  void resolve(const ast::RandSequence& node);
  void resolve(const ast::CovergroupDecl& node);
  void loop_variable(const ast::SimpleAssign& node);
  void constraints(const ast::ConstraintSet& set);

  // Enters the scope that the node opens, if it opens one.
  base::ScopedValue<ScopeId> enter(const void* node) { return {scope_, bindings_.scope_of(node).value_or(scope_)}; }
  Viewpoint viewpoint(ScopeId scope) const { return {.scope = scope, .without_base_of = extending_class_}; }
  Name intern(const ast::Name& written) { return storage_.names.intern(written.text); }
  auto recorder() {
    return [this](TextRange range, const Meaning& meaning) { record(range, meaning); };
  }

  void items(ast::List<ast::Item> list) {
    for (const ast::Item& node : list) item(node);
  }
  void stmts(ast::List<ast::Stmt> list) {
    for (const ast::Stmt& node : list) stmt(node);
  }
  void optional_expr(const ast::Expr* node) {
    if (node) expr(*node);
  }

  const Semantics& model_;
  Storage& storage_;
  const bind::Bindings& bindings_;
  Types types_;
  Paths& paths_;
  base::Rows<Reference> references_;

  // Where the walk stands.
  ScopeId scope_ = RootScope;
  std::optional<Clause> clause_;
  std::optional<Site> item_site_;           // inside a `with (...)` whose iterator is the built-in `item`
  std::optional<ScopeId> extending_class_;  // inside an `extends` clause
  Site returned_;                           // what the function returns
  bool in_cross_ = false;

  struct NetPosition {
    ScopeId scope{};
    const ast::Expr* expr = nullptr;
  };
  base::Rows<NetPosition> net_positions_;                   // where an undeclared name declares a net
  base::FlatMap<SymbolId, std::vector<SymbolId>> formals_;  // of the subroutines that are passed a pattern
};

}  // namespace vlog_semantic::resolve
