// Entering symbols and scopes into a model, and what happens when a name is declared more than once.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "vlog_semantic/bind/bind.hpp"

namespace vlog_semantic::bind {

// A port or argument may be declared in up to three steps: `module m(q); output q; reg q;`.
enum class PortPart : std::uint8_t {
  None,        // it takes no part in that
  HeaderName,  // of a non-ANSI header
  BareFormal,  // a subroutine's formal without direction and type
  Direction,
  Data,
};

struct Declaration {
  ast::Name name;
  SymbolKind kind = SymbolKind::Var;
  TextRange range;
  TypeSource source;
  PortPart part = PortPart::None;
  bool is_type = false;
  bool is_prototype = false;     // a definition may follow outside the class
  std::optional<ScopeId> scope;  // when it is not the current one
};

// What became of a declaration.
struct Declared {
  std::optional<SymbolId> symbol;  // the one that holds the name; none when the name is no identifier
  SymbolKind kind = SymbolKind::Var;
  TextRange range;
  bool is_repeat = false;

  static Declared nothing(TextRange range) { return {.range = range}; }
};

class Declarations {
 public:
  Declarations(Semantics& model, Storage& storage, Bindings& bindings, TextRange root_range);

  // The innermost scope of the walk that is not closed.
  ScopeId current = RootScope;

  Declared declare(const Declaration& declaration);
  // Opens the scope of `node` over the declaration's range, below the current scope unless another is named.
  ScopeId open(ScopeKind kind, const void* node, const Declared& owner, std::optional<ScopeId> parent = std::nullopt);
  void end_label(const ast::Label& label, const Declared& construct);

  // The class that `c::d::` names among those declared so far.
  std::optional<ScopeId> find_class(ast::List<ast::ScopeSeg> path) const;
  // The prototype that a definition outside its class completes, if the class has one that still lacks it.
  std::optional<SymbolId> claim_prototype(ScopeId class_scope, const Declaration& definition);
  // Makes the formal of a definition stand for the prototype's of that name, if it has one.
  bool share_formal(ScopeId prototype, const ast::Name& formal);

  void finish();

 private:
  // What a symbol can still take.
  enum class Awaits : std::uint8_t { Nothing, Direction, Data, DirectionAndData, DirectionThenData, Definition };

  struct Progress {
    NameId name{};
    Awaits awaits = Awaits::Nothing;
    bool named_in_header = false;
  };

  SymbolId add_symbol(const Declaration& declaration, Name name, ScopeId scope);
  Awaits first_awaits(const Declaration& declaration, ScopeId scope) const;
  std::string_view type_name(const Declaration& declaration, ScopeId scope);
  bool complete(SymbolId first, const Declaration& declaration, ScopeId scope);
  void link_namesake(SymbolId first, SymbolId added);
  void refer(const ast::Name& name, SymbolId symbol, Role role);
  std::optional<ScopeId> class_in(ScopeId scope, std::string_view name) const;

  Semantics& model_;
  Storage& storage_;
  Bindings& bindings_;
  base::Table<SymbolId, Progress> progress_;
  std::vector<std::pair<SymbolId, ScopeId>> other_bodies_;
};

}  // namespace vlog_semantic::bind
