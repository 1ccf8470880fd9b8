// Items: what stands in a file, a design unit, a package, a class or a generate block.
#pragma once

#include "vlog_parser/ast/class.hpp"
#include "vlog_parser/ast/cover.hpp"
#include "vlog_parser/ast/generate.hpp"
#include "vlog_parser/ast/sva.hpp"

namespace vlog_parser::ast {

// `$error(...);` and its kin
struct ElabTask {
  const Expr* call = nullptr;
};

// `timeunit 1ns / 1ps`: its tokens joined by single spaces, without the `;`
struct TimeUnit {
  std::string_view text;
};

struct Always {
  Kw keyword = Kw::Always;  // `always`, `always_comb`, `always_ff` or `always_latch`
  const Stmt* stmt = nullptr;
};

struct Initial {
  const Stmt* stmt = nullptr;
};

struct Final {
  const Stmt* stmt = nullptr;
};

struct Genvar {
  List<Name> names;
};

struct DefparamPair {
  Comments before;
  const Expr* target = nullptr;
  const Expr* value = nullptr;
  Comments after;
};

struct Defparam {
  List<DefparamPair> pairs;
};

// `alias a = b = c;`
struct Alias {
  List<const Expr*> nets;
};

using ItemKind =
    OneOf<ModuleDecl, PackageDecl, Directive, MacroCall, ElabTask, Import, Export, DpiExport, TimeUnit, Typedef,
          ParamDecl, DataDecl, PortDecl, ContAssign, Always, Initial, Final, Instantiation, GateInstantiation,
          BindDirective, Genvar, GenerateRegion, GenIf, GenBlock, GenFor, GenCase, FunctionDecl, TaskDecl, LetDecl,
          ClassDecl, Modport, ClockingDecl, ConstraintDecl, CovergroupDecl, PropSeqDecl, AssertionDecl, DisableIff,
          Verbatim, Defparam, Alias, Empty, ErrorText>;

struct Item : ItemKind {
  TextRange range;  // from its first attribute
  Meta meta;

  // The function or task that it is, if any.
  const Subroutine* subroutine() const {
    if (const auto* function = get_if<FunctionDecl>()) return function;
    return get_if<TaskDecl>();
  }

  // The statement of an `always`, `initial` or `final` procedure, if it is one.
  const Stmt* procedure_body() const {
    if (const auto* always = get_if<Always>()) return always->stmt;
    if (const auto* initial = get_if<Initial>()) return initial->stmt;
    if (const auto* final = get_if<Final>()) return final->stmt;
    return nullptr;
  }
};

}  // namespace vlog_parser::ast
