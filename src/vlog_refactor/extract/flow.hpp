// What the moved items and the rest of the module do with each name: read it, drive it, or hand it to something
// that may drive it. Only what the text says counts: an assignment drives its left side, an instance what its
// outputs connect to, a subroutine call perhaps its arguments. An instance's input only reads what it is given.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/extract/region.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::extract::flow {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;
using vlog_semantic::SymbolId;

struct Sides {
  bool read_inside = false, written_inside = false, passed_inside = false;
  bool read_outside = false, written_outside = false, passed_outside = false;
  // Given outside to a port or gate terminal that may drive it, and the first such connection as a sentence tells
  // it: "`u_chk` connects it to `chk`'s output `b`".
  bool connected_outside = false;
  std::string connected_by;

  bool any_inside() const { return read_inside || written_inside || passed_inside; }
  bool any_outside() const { return read_outside || written_outside || passed_outside || connected_outside; }
};

// A connection outside the region that may drive what it is given, and who makes it.
struct Connected {
  TextRange range;
  std::string by;
};

// A name that `.name` or `.*` connects without a reference.
struct Bound {
  SymbolId symbol{};
  bool in_region = false;  // the instance lies inside the region
  std::string by;          // who binds it to a port that may drive it; empty for an input, which only reads
};

struct Marks {
  std::vector<TextRange> targets;  // name expressions that something writes
  std::vector<TextRange> passed;   // anything inside may be written by something this does not decide
  std::vector<std::pair<TextRange, bool>> initialised;  // declarators with a value; whether inside the region
  std::vector<Connected> connected;                     // by instances and gates outside the region
  std::vector<Bound> implicit;

  const vlog_semantic::Semantics* semantics = nullptr;
  const ast::ModuleDecl* unit = nullptr;
  // Looked up once per module, and the signals that an unreadable module's `.*` may bind once per scope.
  std::map<std::string, base::Result<instantiate::InstantiationPlan>, std::less<>> plans;
  std::map<vlog_semantic::ScopeId, std::vector<SymbolId>> visible;

  base::Result<void> items(scope::Scope& scope, std::uint32_t start, std::uint32_t end, ast::List<ast::Item> items);
  base::Result<void> instantiation(scope::Scope& scope, std::uint32_t start, std::uint32_t end,
                                   const ast::Instantiation& inst);

 private:
  base::Result<void> items_one(scope::Scope& scope, std::uint32_t start, std::uint32_t end, const ast::Item& item);
  const base::Result<instantiate::InstantiationPlan>& ports_of(scope::Scope& scope, std::string_view module);
  void implicit_uses(scope::Scope& scope, const ast::Instantiation& inst, const ast::Instance& instance,
                     bool in_region);
  void connections_outside(scope::Scope& scope, const ast::Instantiation& inst, const ast::Instance& instance);
};

struct Flow {
  std::vector<std::uint32_t> inside;  // references that lie inside the region, in reference order
  std::vector<Sides> sides;           // by symbol
};

base::Result<Flow> read(scope::Scope& scope, const vlog_semantic::Semantics& semantics, const region::Region& region);
// The whole module seen from outside every item: what something in it drives is `written_outside`, what a
// connection may drive `connected_outside`.
base::Result<Flow> read_module(scope::Scope& scope, const vlog_semantic::Semantics& semantics,
                               const ast::ModuleDecl& unit);

// The first hierarchical path the region reads through an instance declared outside it.
std::optional<std::string> hierarchical_escape(std::string_view text, const vlog_semantic::Semantics& semantics,
                                               std::uint32_t start, std::uint32_t end);

// A name of the module that text the model does not read (a macro's arguments, verbatim text) spells on the other
// side of the boundary from where it is declared.
std::optional<std::string> hidden_crossing(const vlog_semantic::Semantics& semantics, const region::Region& region);

}  // namespace vlog_refactor::extract::flow
