// What a file declares, gathered from all the places where a declaration can stand. Elements of a list that were
// kept as text are passed over.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_semantic/interface.hpp"

namespace vlog_linter {

struct DeclaredType {
  const ast::DataType& type;
  const ast::Name& name;
  ast::List<ast::Dim> unpacked_dims;
  bool is_member = false;                    // of a struct or union
  const ast::AnsiPort* ansi_port = nullptr;  // when it is one
};

// Every ANSI port, net, variable, port declared in a body, and member of a struct or union, each once.
void walk_declared_types(const LintContext& context, base::FunctionRef<void(const DeclaredType&)> callback);

enum class Packing : std::uint8_t { Packed, Unpacked };

// Every dimension with a bound that a declaration writes, each once: not `[]`, `[*]` or a queue's, nor those of
// instance arrays and enumerators.
void walk_dims(const LintContext& context, base::FunctionRef<void(Packing, const ast::Dim&)> callback);

struct Parameter {
  const ast::Name& name;
  const ast::DataType& type;
  Kw keyword = Kw::Parameter;            // its own, or the one that it continues
  bool is_type = false;                  // likewise
  const ast::ParamPort* port = nullptr;  // null in the declaration of a body
};

// Every name of a parameter port list, or of a `parameter`, `localparam` or `specparam` item or statement.
void walk_parameters(const LintContext& context, base::FunctionRef<void(const Parameter&)> callback);
void walk_parameters(const ast::ParamPortList& list, base::FunctionRef<void(const Parameter&)> callback);

struct SignalDecl {
  const ast::Name& name;
  bool is_port = false;
  Kw direction = Kw::None;  // its own, or the one that it continues; none for a signal or an interface port
};

// The ports, nets and variables of every design unit, also those inside its generate constructs.
void walk_signal_decls(const LintContext& context, base::FunctionRef<void(const SignalDecl&)> callback);

// An `include`, a macro call, or text that was not parsed: what it stands for cannot be seen.
bool is_opaque(const ast::Item& item);
bool is_opaque(const ast::Stmt& stmt);
using vlog_semantic::may_hide_declarations;

// Reports every function, or every task, outside a class that says neither `automatic` nor `static`. After a broken
// class header the parser may read its methods as free functions, so a file that did not parse cleanly gets none;
// nor does the top level of a file that the project includes inside a class body.
void report_implicit_lifetimes(const LintContext& context, Kw kind, Findings& findings);

// The names that a procedural block declares for itself, loop variables included. Ascending, for bisection.
std::vector<std::string_view> block_locals(const LintContext& context, const ast::Stmt& block);

}  // namespace vlog_linter
