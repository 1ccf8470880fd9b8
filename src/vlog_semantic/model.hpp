// What the semantic model of a file is made of: scopes, the symbols declared in them, and the references to those.
//
// Every text here is a view into storage that the model owns. Names are compared byte for byte; an escaped
// name keeps its backslash.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/thin_span.hpp"
#include "vlog_parser/span.hpp"

namespace vlog_semantic {

using vlog_parser::TextRange;

enum class ScopeId : std::uint32_t {};
enum class SymbolId : std::uint32_t {};
enum class ReferenceId : std::uint32_t {};

inline constexpr ScopeId RootScope{0};

// The order and the words are part of stored formats.
enum class SymbolKind : std::uint8_t {
  Module,  // also a program
  Interface,
  Modport,
  Clocking,
  Package,
  Port,
  Net,
  Var,
  Param,
  Localparam,
  Genvar,
  Typedef,
  EnumVariant,
  Function,  // also a `let` and a production
  Task,
  TfArg,
  Instance,
  Block,
  StructMember,
  Class,
  Constraint,
  Covergroup,
  Coverpoint,
  Cross,
  Property,
  Sequence,
};

// "module", "enumvariant", ...
std::string_view word_of(SymbolKind kind);
std::optional<SymbolKind> symbol_kind_of(std::string_view word);

// `is_any_of(symbol.kind, SymbolKind::Net, SymbolKind::Var)`
template <class Kind, class... Kinds>
constexpr bool is_any_of(Kind kind, Kinds... kinds) {
  return ((kind == kinds) || ...);
}

// One name in one scope is one symbol: a further declaration of it is a reference.
struct Symbol {
  std::string_view name;
  SymbolKind kind = SymbolKind::Var;
  bool is_type = false;  // a type parameter
  ScopeId scope{};       // the one that declares it
  std::optional<ScopeId> body_scope;
  TextRange name_range;
  TextRange range;                        // the whole declaration
  std::optional<TextRange> second_range;  // the body's `input a;` for a port or argument that a header names
  // The owner of its members, or empty: the name of its user-defined type without parameters or modport, the
  // module of an instance, the name of a class or covergroup itself, the unit around a modport or clocking block.
  std::string_view type_name;
};

enum class ScopeKind : std::uint8_t {
  Root,
  Unit,  // a module, interface or program
  Package,
  Class,
  Function,
  Task,
  Block,     // a procedural block, a loop, an iterator, a `randsequence`
  Generate,  // every generate block, and a generate loop itself
  Struct,
  Clocking,
  Covergroup,
  Constraint,
  Assertion,  // a property or sequence declaration
  Bind,
};

// A closed scope holds symbols, but no lookup passes through it and no reference has it as its scope:
// in `struct { logic [W-1:0] W; }` the bound means the outer name.
constexpr bool is_closed(ScopeKind kind) {
  return is_any_of(kind, ScopeKind::Struct, ScopeKind::Clocking, ScopeKind::Bind);
}

// One path of an `import` or `export`.
struct Import {
  std::string_view package;  // "*" in `export *::*`
  std::string_view item;     // empty for `*`
  TextRange package_range;

  bool is_wildcard() const { return item.empty(); }
};

struct Scope {
  ScopeKind kind = ScopeKind::Root;
  bool has_include = false;  // an `include` stands directly in it
  bool has_hidden = false;   // a macro call, text that was not parsed or a ranged enumerator stands directly in it
  // The root's ends one past the text, so that it holds a caret at the very end: never slice the text by it.
  TextRange range;
  std::optional<ScopeId> parent;  // the class, for an out-of-body definition; absent only for the root
  std::optional<SymbolId> owner;
  std::vector<ScopeId> children;  // ascending
  std::vector<SymbolId> symbols;  // in declaration order
  std::vector<Import> imports;    // in source order, those of the header first
  std::vector<Import> exports;    // of a package
  // As written, or empty: what a class extends, or the class of an out-of-body definition when the file lacks it.
  std::string_view base;
};

// Where another file may declare a name, the most likely place first: `m`, `p::*`, `p::t::x`.
using Spellings = base::ThinSpan<std::string_view>;

enum class ResolutionKind : std::uint8_t {
  Local,       // `symbol`
  External,    // to be sought across files by `candidates`
  Inherited,   // the same, and then among the members of `base`
  Unresolved,  // a plain name that nothing in sight could have declared
};

struct Resolution {
  ResolutionKind kind = ResolutionKind::Unresolved;
  bool hierarchical = false;  // of an External: its last candidate is a hierarchical path
  SymbolId symbol{};
  Spellings candidates;
  // Of an Inherited, the base as written, kept as a list of one so that every other resolution spends only a word.
  Spellings written_base;

  static Resolution local(SymbolId symbol) { return {.kind = ResolutionKind::Local, .symbol = symbol}; }
  static Resolution external(Spellings candidates, bool hierarchical = false) {
    return {.kind = ResolutionKind::External, .hierarchical = hierarchical, .candidates = candidates};
  }
  static Resolution inherited(Spellings base, Spellings candidates) {
    return {.kind = ResolutionKind::Inherited, .candidates = candidates, .written_base = base};
  }

  std::string_view base() const { return written_base.empty() ? std::string_view() : written_base.front(); }
  // The name may well be declared, in text that the model cannot read.
  static Resolution open() { return external({}); }

  bool is_local() const { return kind == ResolutionKind::Local; }
  bool is_unresolved() const { return kind == ResolutionKind::Unresolved; }
  bool is_open() const { return kind == ResolutionKind::External && candidates.empty(); }
};

enum class Role : std::uint8_t {
  Name,         // a plain name, or the first segment of a path
  Member,       // a later segment, after `.` or `::`
  Formal,       // the name of a named connection or argument
  Key,          // a member key of an assignment pattern
  Definition,   // a module, interface or package name where only such a name can stand
  ImportItem,   // the `x` of `import p::x`
  Declaration,  // a further declaration of a symbol
  EndLabel,
};

// One identifier token that is tied to a declaration by a rule of the language, never by its spelling alone.
struct Reference {
  std::string_view name;
  TextRange range;
  Resolution resolution;
  ScopeId scope{};                  // the innermost one, not closed, in which it is read
  std::optional<ScopeId> found_in;  // of a Name: where the lookup stopped, unless an import supplied it
  Role role = Role::Name;
  bool hierarchical = false;  // a segment of a hierarchical path
  bool implicit_net = false;  // undeclared, and used somewhere in its unit in a way that declares a net
};

// A name declared again in one scope. Rival `ifdef` branches and generate arms are recorded too.
struct Duplicate {
  std::string_view name;
  TextRange name_range;
  TextRange range;  // of the whole repeated declaration
  SymbolId first{};
  ScopeId scope{};
  SymbolKind kind = SymbolKind::Var;  // of the repeat
};

struct DocumentSymbol {
  SymbolId symbol{};
  std::vector<DocumentSymbol> children;
};

}  // namespace vlog_semantic
