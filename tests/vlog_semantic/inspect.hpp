// What must hold for the model of every text, and a reference in words. The tests, the fuzz target and the
// check over whole designs share them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/parser.hpp"
#include "vlog_semantic/semantics.hpp"

namespace inspect_semantics {

struct Analysis {
  vlog_parser::TokenList tokens;  // empty when the text does not lex
  vlog_parser::ast::SourceFile file;
  vlog_semantic::Semantics model;
  bool clean = false;  // it parsed without a diagnostic
};

Analysis analyze(std::string_view text);

// The faults of the model of a text, each as "line:col: what":
// - every declared name and every reference is one identifier token that spells it; no token is both, none is
//   referred to twice, a local reference has its symbol's name, and the tables are in their order;
// - every identifier token outside a macro use is a declared name, a reference, or one that the language leaves
//   without one (a member that no lookup reaches, an end label, a contextual word, text kept as it stands); this
//   only when asked to, since a recovering parse may put words into nodes where they are no names;
// - the file's digest reads back from its record line as it was written.
enum class Accounting { Always, WhenClean };
std::vector<std::string> faults(std::string_view text, Accounting accounting = Accounting::Always);

// `Local var`, `External p::*,t`, `External m::s hierarchical`, `Inherited b: p::*`, `Inherited b`, `Unresolved`; the
// role follows in brackets unless it is `Name`.
std::string describe(const vlog_semantic::Semantics& model, const vlog_semantic::Reference& reference);

}  // namespace inspect_semantics
