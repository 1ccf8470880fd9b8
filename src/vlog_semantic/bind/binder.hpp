#pragma once

#include "base/scoped_value.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_semantic/bind/declarations.hpp"

namespace vlog_semantic::bind {

// Knows what each construct declares and which scopes it opens. Each `bind` takes a node and the range of the item
// or statement that it is.
class Binder final : public ast::Visitor {
 public:
  Binder(Semantics& model, Storage& storage, Bindings& bindings, TextRange root_range)
      : model_(model), storage_(storage), bindings_(bindings), declarations_(model, storage, bindings, root_range) {}

  void file(const ast::SourceFile& node);

 private:
  // binder.cpp
  void item(const ast::Item& node) override;
  void stmt(const ast::Stmt& node) override;
  void expr(const ast::Expr& node) override;
  template <class Node>
  void dispatch(const Node& node);
  void bind(const ast::Import& node, TextRange);
  void bind(const ast::Export& node, TextRange);
  void bind(const ast::Directive& node, TextRange);
  void bind(const ast::MacroCall& node, TextRange);
  void bind(const ast::Verbatim& node, TextRange);
  void bind(const ast::ErrorText& node, TextRange);
  void add_paths(ast::List<ast::ImportPath> paths, std::vector<Import>& list);
  void backtick_line(const ast::RawText& line);
  void backtick_lines(ast::List<ast::ListDirective> lines);
  void unparsed(const ast::RawText& raw);
  void note_words(const ast::RawText& raw);

  // variables.cpp
  void data_type(const ast::DataType& node) override;
  void bind(const ast::DataDecl& node, TextRange range);
  void bind(const ast::PortDecl& node, TextRange range);
  void bind(const ast::ParamDecl& node, TextRange range);
  void bind(const ast::Typedef& node, TextRange range);
  void bind(const ast::Genvar& node, TextRange range);
  void header_parameters(const ast::ParamPortList* list);
  void header_ports(const ast::PortList& list);
  struct FormalsOf {
    bool subroutine = false;
    bool dpi_import = false;
    std::optional<ScopeId> prototype;  // for a definition outside its class
  };
  void formals(const ast::TfPorts& ports, const FormalsOf& of);
  void declarators(Declaration common, const ast::DataType& type, ast::List<ast::Declarator> list);
  void variable(Declaration declaration, const ast::DataType* written, ast::List<ast::Dim> dims,
                const ast::Expr* value);
  void structure(const ast::DataType& type, const Declared& owner, std::optional<ScopeId> parent);
  void enumerators(ast::List<ast::EnumMember> members, ast::List<ast::ListDirective> directives);
  bool in_subroutine() const;

  // items.cpp
  void bind(const ast::ModuleDecl& node, TextRange range);
  void bind(const ast::PackageDecl& node, TextRange range);
  void bind(const ast::ClassDecl& node, TextRange range);
  void bind(const ast::Subroutine& node, TextRange range);
  void bind(const ast::LetDecl& node, TextRange range);
  void bind(const ast::ConstraintDecl& node, TextRange range);
  void bind(const ast::Instantiation& node, TextRange range);
  void bind(const ast::GateInstantiation& node, TextRange range);
  void bind(const ast::BindDirective& node, TextRange range);
  void bind(const ast::Modport& node, TextRange range);
  void bind(const ast::ClockingDecl& node, TextRange range);
  void bind(const ast::CovergroupDecl& node, TextRange range);
  void bind(const ast::PropSeqDecl& node, TextRange range);
  void bind(const ast::AssertionDecl& node, TextRange range);
  void cover_item(const ast::CoverItem& node) override;
  struct Definition {
    Declared declared;
    ScopeId scope{};
    std::optional<ScopeId> prototype;
  };
  Definition define(Declaration declaration, ast::List<ast::ScopeSeg> class_path, ScopeKind kind, const void* node);
  void instances(const ast::Instantiation& node, TextRange range, ScopeId scope);
  void connections(ast::List<ast::ListElem<ast::Connection>> list);

  // blocks.cpp
  void gen_block(const ast::GenBlock& node) override;
  void code_block(const ast::CodeBlock& node) override;
  void constraint(const ast::ConstraintItem& node) override;
  void bind(const ast::GenFor& node, TextRange range);
  void bind(const ast::Block& node, TextRange range);
  void bind(const ast::Fork& node, TextRange range);
  void bind(const ast::Labeled& node, TextRange range);
  void bind(const ast::For& node, TextRange range);
  void bind(const ast::Foreach& node, TextRange range);
  void bind(const ast::RandSequence& node, TextRange range);
  void generate_block(const ast::GenBlock& node, ScopeId label_scope);
  void nameless_block(const void* node, ast::List<ast::Stmt> list, TextRange range);
  ScopeId foreach_scope(const ast::ForeachTarget& target, TextRange range);
  void with_clause(const ast::WithExpr& node, TextRange range);
  void loop_variable(const std::optional<ast::Name>& name, SymbolKind kind, const ast::DataType* type = nullptr);

  Declared declare(const Declaration& declaration) { return declarations_.declare(declaration); }
  ScopeId open(ScopeKind kind, const void* node, const Declared& owner) {
    return declarations_.open(kind, node, owner);
  }
  ScopeId open(ScopeKind kind, const void* node, TextRange range) { return open(kind, node, Declared::nothing(range)); }
  base::ScopedValue<ScopeId> enter(ScopeId scope) { return {declarations_.current, scope}; }
  ScopeId current() const { return declarations_.current; }
  Scope& current_scope() { return model_.scopes[current()]; }

  void items(ast::List<ast::Item> list) {
    for (const ast::Item& node : list) item(node);
  }
  void stmts(ast::List<ast::Stmt> list) {
    for (const ast::Stmt& node : list) stmt(node);
  }
  void optional_expr(const ast::Expr* node) {
    if (node) expr(*node);
  }

  Semantics& model_;
  Storage& storage_;
  Bindings& bindings_;
  Declarations declarations_;
};

}  // namespace vlog_semantic::bind
