// Who drives and who reads the nets and variables of a file's modules and programs.
//
// Nothing is evaluated or expanded. A signal that something out of sight may drive or read is simply not listed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vlog_linter/context.hpp"
#include "vlog_linter/lvalues.hpp"
#include "vlog_semantic/model.hpp"

namespace vlog_linter {

enum class DriverKind : std::uint8_t {
  ContinuousAssign,
  Always,
  LoopIndex,  // the header of a `for` loop in a plain `always`
  Release,    // or `deassign`: it ends a write and makes none
  Other,      // an initial value, `initial`, `final`, a subroutine, an assertion's action, an event trigger, `force`
};

struct Driver {
  std::uint32_t at = 0;  // the start of the item or declarator that drives
  DriverKind kind = DriverKind::ContinuousAssign;
  Extent extent = Extent::Whole;
  bool in_generate = false;
};

struct Signal {
  ast::Name name;
  vlog_semantic::SymbolId symbol{};
  const ast::DataDecl* decl = nullptr;
  std::vector<Driver> drivers;  // in source order
  bool is_read = false;
  bool is_connected = false;  // to a port, or to an argument that may be an output
};

struct Signals {
  // In source order. Left out: the signals of a module with an `include` or a `.*`, and those whose name stands in a
  // directive, a macro use, an attribute, a clocking block or text that was not parsed.
  std::vector<Signal> judgeable;

  static Signals of(const LintContext& context);
};

// The symbol of this file that the name at the offset refers to; none for a name that is declared elsewhere, or
// nowhere.
std::optional<vlog_semantic::SymbolId> local_symbol_at(const vlog_semantic::Semantics& model, std::uint32_t offset);
// Whether the symbol is a port, a net or a variable.
bool is_signal(const vlog_semantic::Semantics& model, vlog_semantic::SymbolId symbol);

// By convention: the name begins with `_` or has "unused" in it.
bool intentionally_unused(std::string_view name);

}  // namespace vlog_linter
