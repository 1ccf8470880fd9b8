// Modules, interfaces, programs and packages, with their headers, modports and clocking blocks.
#pragma once

#include "vlog_parser/ast/stmt.hpp"

namespace vlog_parser::ast {

struct ParamPort {
  Kw keyword = Kw::None;  // optional: `parameter` or `localparam`
  Comments after_keyword;
  bool is_type = false;
  DataType data_type;  // implicit for a type parameter
  Comments before_name;
  Name name;
  List<Dim> dims;
  Sparse<LabelComments> default_comments;
  const Expr* default_value = nullptr;  // optional
  TextRange range;
};

// `#(parameter A = 1, ...)`
struct ParamPortList {
  Comments before_hash, after_hash;
  List<ListElem<ParamPort>> params;
  List<ListDirective> directives;
  Comments dangling;
};

struct AnsiPort {
  Kw direction = Kw::None;  // optional
  Comments after_direction;
  Kw net_type = Kw::None;  // optional; may be `var`
  DataType data_type;
  Comments before_name;
  Name name;
  List<Dim> dims;
  Sparse<LabelComments> default_comments;
  const Expr* default_value = nullptr;  // optional
  TextRange range;
};

struct NonAnsiPort {
  Name name;
};

enum class PortListKind : std::uint8_t { None, Empty, Ansi, NonAnsi };

// Only the list that `kind` names has elements.
struct PortList {
  PortListKind kind = PortListKind::None;
  List<ListElem<AnsiPort>> ansi;
  List<ListElem<NonAnsiPort>> non_ansi;
  List<ListDirective> directives;
  Comments dangling;
};

struct HeaderImport {
  Meta meta;
  List<ImportPath> paths;
};

struct ModuleDecl {
  Kw keyword = Kw::Module;  // `module`, `macromodule`, `interface` or `program`
  Comments after_keyword;
  Name name;
  List<HeaderImport> imports;
  const ParamPortList* params = nullptr;  // optional
  Comments before_ports;
  PortList ports;
  Comments before_semi;
  List<Item> items;
  Comments before_end;
  Label end_label;
};

struct PackageDecl {
  Comments keyword_comments;
  Name name;
  Comments semi_comments;
  List<Item> items;
  Comments end_comments;
  Label end_label;
};

// `export p::x, *::*;`
struct Export {
  List<ImportPath> paths;
};

// `export "DPI-C" c_name = function name;`
struct DpiExport {
  std::string_view spec;  // with its quotes
  std::optional<Name> c_name;
  Kw keyword = Kw::Function;
  Name name;
};

// `input a, b`, or `import task t(...)`, which has a prototype and no names.
struct ModportPort {
  Meta meta;
  Kw keyword = Kw::None;
  Comments after_keyword;
  List<Name> names;
  List<LabelComments> comma_comments;      // one for each comma between two names
  const TfPrototype* prototype = nullptr;  // optional
  TextRange range;
  bool comma = false;
};

struct ModportDecl {
  Meta meta;
  Name name;
  Comments before_open;
  List<ModportPort> ports;
  Comments before_close;
  TextRange range;
  bool comma = false;
};

// `modport a (...), b (...);`
struct Modport {
  List<ModportDecl> decls;
};

// `#1` or `#d`, which has a token, or `#(value)`.
struct ClockingDelay {
  Comments after_hash;
  Name token;
  const Expr* value = nullptr;  // optional
};

// `posedge #1`; at least one of the two is present.
struct ClockingSkew {
  Kw edge = Kw::None;
  Comments before_hash;
  const ClockingDelay* delay = nullptr;
};

struct ClockingDefault {
  Comments before_keyword, after_keyword;
  ClockingSkew skew;
};

// `default input #1 output #2`; at least one of the two is present.
struct ClockingDefaults {
  const ClockingDefault* input = nullptr;
  const ClockingDefault* output = nullptr;
};

struct ClockingSignal {
  Name name;
  const Expr* value = nullptr;  // optional
};

// `input #1 a, b = top.b`
struct ClockingSignals {
  Kw direction = Kw::None;
  Comments after_direction;
  const ClockingSkew* skew = nullptr;  // optional
  Comments after_skew;
  List<ClockingSignal> signals;
  List<LabelComments> comma_comments;  // one for each comma between two signals
};

using ClockingItemKind = OneOf<ClockingDefaults, ClockingSignals>;

struct ClockingItem : ClockingItemKind {
  TextRange range;  // without the `;`
  Meta meta;
  Comments before_semi;
};

// Without an event it is the short form `default clocking name;`, which has no body.
struct ClockingDecl {
  bool is_default = false;
  Comments after_keyword;
  std::optional<Name> name;
  Comments before_at;
  const SensList* event = nullptr;  // optional
  Comments before_semi;
  List<ClockingItem> items;
  Comments before_end;
  Label end_label;

  bool has_body() const { return event != nullptr; }
};

}  // namespace vlog_parser::ast
