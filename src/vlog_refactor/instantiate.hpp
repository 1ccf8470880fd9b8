// A module's overridable parameters and ports, ready to be written as one instantiation. Every instantiation text
// the programs write or show is rendered from such a plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_refactor::instantiate {

struct PlanParam {
  std::string name;
  std::string default_value;  // on one line; empty when there is none that an override could take
};

struct PlanPort {
  std::string name;
  std::string direction;
  std::string port_type;
  bool same_name_visible = false;  // written connected to its own name, without a slot
};

struct Layout {
  std::string indent;       // of the line the instantiation starts on
  std::string unit = "  ";  // one step of indentation
};

// Called with (slot, default text); slots count from 1: each parameter, the instance name, then each port that
// is not connected to its own name.
using Value = base::FunctionRef<std::string(std::size_t slot, std::string_view default_text)>;

struct InstantiationPlan {
  std::string module_name;
  std::vector<PlanParam> params;
  std::vector<PlanPort> ports;
  std::vector<std::string> warnings;

  std::string render_with(const Layout& layout, Value value) const;
  std::string render(const Layout& layout) const;
  bool has_escaped_identifier() const;
};

struct Site {
  const vlog_semantic::Semantics* semantics = nullptr;
  std::uint32_t offset = 0;
};

base::Result<InstantiationPlan> instantiation_plan(std::string_view module, std::string_view text,
                                                   std::optional<Site> site = std::nullopt);
// Of a declaration the caller parsed out of `text`.
InstantiationPlan instantiation_plan(std::string_view module, std::string_view text,
                                     const vlog_parser::ast::ModuleDecl& declaration);
// The one indexed file that declares `module` as something to instantiate. A module that several files declare is
// refused naming each as `naming` shows it (by file name, or the whole path where two share one, without it) and
// saying what tarvex will not guess.
base::Result<base::Path> module_definition(const vlog_semantic::workspace::WorkspaceIndex& index,
                                           std::string_view module, const scope::Naming& naming = {},
                                           std::string_view guess = "which one to instantiate");
// The direction and type a module body gives a port of its non-ANSI header.
std::pair<std::string, std::string> non_ansi_type(vlog_parser::ast::List<vlog_parser::ast::Item> items,
                                                  std::string_view text, std::string_view port);
// The white-space separated words joined by single spaces.
std::string one_line(std::string_view text);

// An escaped identifier ends only at white space: whether the text's last word holds a backslash, so that the
// `(` or `)` written after it needs a blank first.
bool ends_escaped(std::string_view text);
void terminate(std::string& out, std::string_view text);

}  // namespace vlog_refactor::instantiate
