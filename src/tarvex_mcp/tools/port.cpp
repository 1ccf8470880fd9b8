#include "tarvex_mcp/tools/port.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/edit.hpp"
#include "tarvex_mcp/tools/port_place.hpp"
#include "tarvex_mcp/tools/port_slot.hpp"
#include "tarvex_mcp/tools/port_verify.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/drive/structural.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/plan.hpp"

namespace tarvex_mcp::tools::port {
namespace {

namespace ports = vlog_refactor::ports;
using vlog_semantic::SymbolKind;

Answer refusal(std::string message) { return {.error = true, .text = std::move(message)}; }

// Only a text value counts; anything else is as if it were not given.
std::optional<std::string_view> text_argument(const json::Json& arguments, std::string_view name) {
  const json::Json* value = json::member(arguments, name);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_ref<const std::string&>());
}

// The module and where it is declared, for both forms.
struct Target {
  std::string_view module;  // trimmed
  base::Path path;
};

Answer written(project::Project& project, vlog_refactor::RefactorEdit edit, const source::WholeSet& set,
               const edit::Telling& telling, std::string first) {
  const Census counts = instantiations(project.index, telling.module.value_or(""));
  base::Result<edit::Told> told = edit::write_telling(project, std::move(edit), set, telling);
  if (!told) return refusal(told.error());
  std::vector<std::string> lines{fmt::format("{}: {}", first, census(counts))};
  std::ranges::move(told->lines, std::back_inserter(lines));
  return {.text = Answer::lines(lines)};
}

// The new port's name as the placement and the answer write it.
std::string new_port_name(std::string_view add) {
  const auto tokens = vlog_parser::tokenize(add);
  if (!tokens) return {};
  const vlog_parser::Token* name = place::port_name(tokens->tokens);
  return name ? std::string(tokens->text(*name)) : std::string();
}

base::Result<vlog_refactor::RefactorEdit> planned_add(project::Project& project, const Target& target,
                                                      const source::WholeSet& set, std::string_view add,
                                                      std::optional<std::string_view> after, const std::string& name) {
  const ports::add::NewPort declared = TRY(ports::add::read_declaration(add));
  vlog_refactor::scope::Scope scope = vlog_refactor::scope::Scope::build(set.texts, &project, source::naming(project));
  const ports::find::LocatedModule located =
      TRY(ports::find::locate_module(scope, ports::find::Named{std::string(target.module)}));
  const place::Placement placement{
      .module = target.module,
      .path = target.path,
      .after = after ? base::trim(*after) : std::string_view(),
      .new_port = name,
      .declaration = add,
      .shown = source::naming(project),
  };
  if (after) TRY(place::header_takes_it(placement, set.texts));
  const ports::add::Landing land{.after = after ? std::optional(placement.after) : std::nullopt};
  ports::Plan plan = TRY(ports::add::plan_add(scope, located, declared, land));
  const std::string description = fmt::format("adding port `{}` to `{}`", declared.name, located.name);
  vlog_refactor::RefactorEdit engine = TRY(ports::finish(scope, std::move(plan), located.name, description)).edit;
  if (!after) return engine;

  vlog_refactor::RefactorEdit placed = TRY(place::after(placement, set.texts, engine));
  TRY(place::verify::verify(set.texts, engine, placed, placement));
  return placed;
}

Answer add_port(project::Project& project, const Target& target, std::string_view add,
                std::optional<std::string_view> after) {
  const std::string_view names[] = {target.module};
  base::Result<source::WholeSet> set = edit::whole_set(project, std::nullopt, names);
  if (!set) return refusal(set.error());
  const std::string name = new_port_name(add);
  base::Result<vlog_refactor::RefactorEdit> planned = planned_add(project, target, *set, add, after, name);
  if (!planned) return refusal(planned.error());
  const edit::Telling telling{.name = name, .file = target.path, .module = std::string(target.module), .homes = true};
  return written(project, std::move(*planned), *set, telling,
                 fmt::format("added port {} in module {}", name, target.module));
}

Answer remove_port(project::Project& project, const Target& target, std::string_view remove) {
  const std::string_view port = base::trim(remove);
  const auto analysis = project.analysis(target.path);
  if (!analysis) return refusal(analysis.error());
  const base::Result<std::uint32_t> offset = port_offset(**analysis, target.module, port);
  if (!offset) return refusal(offset.error());
  const std::string_view names[] = {port, target.module};
  base::Result<source::WholeSet> set = edit::whole_set(project, target.path, names);
  if (!set) return refusal(set.error());
  base::Result<vlog_refactor::RefactorEdit> removal = vlog_refactor::drive::refactor(
      {.sources = set->texts,
       .refactoring =
           vlog_refactor::drive::PortChange{
               .kind = vlog_refactor::drive::PortChange::Kind::Remove, .path = target.path, .offset = *offset},
       .known = &project,
       .naming = source::naming(project)});
  if (!removal) return refusal(removal.error());
  const edit::Telling telling{.name = port, .file = target.path, .module = std::string(target.module), .homes = true};
  return written(project, std::move(*removal), *set, telling,
                 fmt::format("removed port {} in module {}", port, target.module));
}

}  // namespace

Census instantiations(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view module) {
  Census counts;
  std::set<vlog_semantic::workspace::FileId> files;
  for (const vlog_semantic::workspace::InstantiationEdge& edge : index.instantiations(module)) {
    counts.instances += edge.instances.size();
    files.insert(edge.file);
  }
  counts.files = files.size();
  return counts;
}

std::string census(const Census& counts) {
  return fmt::format("{} in {}", render::count(counts.instances, "instantiation"), render::count(counts.files, "file"));
}

base::Result<std::uint32_t> port_offset(const project::analysis::Analysis& analysis, std::string_view module,
                                        std::string_view port) {
  const vlog_semantic::Semantics& semantics = analysis.semantics;
  std::optional<vlog_semantic::ScopeId> body;
  for (const vlog_semantic::SymbolId id : semantics.symbols_named(module)) {
    const vlog_semantic::Symbol& symbol = semantics.symbols[id];
    if (symbol.kind == SymbolKind::Module || symbol.kind == SymbolKind::Interface) {
      body = symbol.body_scope;
      break;
    }
  }
  if (body) {
    for (const vlog_semantic::SymbolId id : semantics.symbols_named(port)) {
      const vlog_semantic::Symbol& symbol = semantics.symbols[id];
      if (symbol.kind == SymbolKind::Port && symbol.scope == *body) return symbol.name_range.start;
    }
  }
  std::vector<std::string_view> declared;
  if (body) {
    for (const vlog_semantic::Symbol& symbol : semantics.symbols) {
      if (symbol.kind == SymbolKind::Port && symbol.scope == *body) declared.push_back(symbol.name);
    }
  }
  return base::fail(
      fmt::format("`{}` has no port `{}` (its ports: {}).", module, base::echoed(port), base::join(declared, ", ")));
}

Answer port(project::Project& project, const json::Json& arguments) {
  const std::string_view module = base::trim(text_argument(arguments, "module").value_or(""));
  const auto definition = [&] {
    return vlog_refactor::instantiate::module_definition(project.index, module, source::naming(project),
                                                         "which module's ports these are");
  };
  base::Result<base::Path> path = definition();
  if (!path && !project.walked) {
    project.refresh(true);
    path = definition();
  }
  if (!path) return refusal(path.error());

  const std::optional<std::string_view> add = text_argument(arguments, "add");
  const std::optional<std::string_view> remove = text_argument(arguments, "remove");
  const std::optional<std::string_view> after = text_argument(arguments, "after");
  if (add.has_value() == remove.has_value()) return refusal("give exactly one of `add` and `remove`.");
  if (remove && after) return refusal("`after` goes with `add`, not `remove`.");
  const Target target{module, std::move(*path)};
  return add ? add_port(project, target, *add, after) : remove_port(project, target, *remove);
}

}  // namespace tarvex_mcp::tools::port
