#include "vlog_refactor/ports/propagate.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/text.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/extract/flow.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/list.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::ports::propagate {

base::Result<InstanceAt> instance_at(ast::List<ast::Item> items, std::uint32_t offset, std::string_view verb) {
  std::optional<InstanceAt> choice;
  std::optional<std::string> refusal;
  // How many instances of each module the walk has passed.
  std::map<std::string_view, std::size_t, std::less<>> seen;
  find::walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool in_bind) {
    std::size_t& passed = seen[instantiation.module_name.text];
    const std::size_t first = passed;
    passed += instantiation.instances.size();
    if (refusal) return;
    for (std::size_t at = 0; at < instantiation.instances.size(); ++at) {
      const ast::Instance& instance = instantiation.instances[at];
      if (instance.range.contains(offset)) choice = InstanceAt{&instantiation, &instance, in_bind, first + at};
    }
    if (!choice && instantiation.module_name.range.contains(offset)) {
      if (instantiation.instances.size() == 1) {
        choice = InstanceAt{&instantiation, &instantiation.instances.front(), in_bind, first};
      } else {
        refusal = fmt::format("this statement declares {} instances of `{}`; put the cursor on the one to {}.",
                              instantiation.instances.size(), instantiation.module_name.text, verb);
      }
    }
  });
  if (refusal) return base::fail(std::move(*refusal));
  if (!choice) return base::fail(std::string("there is no module instantiation at this position."));
  return *choice;
}

std::vector<std::string> missing_ports(const ast::ModuleDecl& module, const ast::Instance& instance) {
  std::vector<std::string> missing;
  for (find::DeclaredPort& port : find::declared_ports(module.ports)) {
    if (!list::connects(instance, port.name)) missing.push_back(std::move(port.name));
  }
  return missing;
}

base::Result<void> outside_conditional_arms(const ast::ModuleDecl& module, std::span<const std::string> ports,
                                            std::string_view text, std::string_view file_name) {
  const std::vector<add::Directive> directives = add::list_directives(module.ports.directives);
  if (directives.empty()) return {};
  for (const find::DeclaredPort& port : find::declared_ports(module.ports)) {
    if (std::ranges::find(ports, port.name) == ports.end()) continue;
    const add::Arm arm = add::arm_at(directives, port.range.start);
    if (arm.depth <= 0 || !arm.opener) continue;
    const vlog_parser::LineIndex lines(text);
    return base::fail(fmt::format(
        "`{}` declares `{}` inside the arm opened by {} at {}:{}, so a connection to it exists only where that arm "
        "is compiled; tarvex made no edits — connect it by hand.",
        module.name.text, port.name, add::quoted_directive(arm.opener->text), file_name,
        lines.line_col(arm.opener->range.start).line));
  }
  return {};
}

Shape expected_shape(std::string_view text, std::string_view module, std::size_t position,
                     std::vector<std::string> connections) {
  Shape expected = shape(text, module);
  if (position < expected.instances.size()) expected.instances[position].connections = std::move(connections);
  return expected;
}

}  // namespace vlog_refactor::ports::propagate

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

namespace {

// The missing ports that may drive what they connect to: those the module declares `output` or `inout`.
std::vector<std::string> driving_ports(const scope::Scope& scope, const find::LocatedModule& located,
                                       const ast::ModuleDecl& declaration, std::span<const std::string> missing) {
  const instantiate::InstantiationPlan plan =
      instantiate::instantiation_plan(located.name, scope.text(located.file), declaration);
  std::vector<std::string> driving;
  for (const instantiate::PlanPort& port : plan.ports) {
    const bool drives = port.direction == "output" || port.direction == "inout";
    if (drives && std::ranges::find(missing, port.name) != missing.end()) driving.push_back(port.name);
  }
  return driving;
}

// Of the ports, those whose same-named signal something else drives, or may: an assignment, a procedural write, a
// declaration's value, another connection to an output in the module around the instance, or that module's
// instantiation, where the signal is its input. Connecting one there would give the signal a second driver.
std::vector<std::string> already_driven(scope::Scope& scope, std::size_t file, const ast::ModuleDecl* unit,
                                        std::uint32_t at, std::span<const std::string> ports) {
  if (ports.empty() || !unit) return {};
  const scope::Analysis* analysis = scope.analysis(file);
  if (!analysis) return {};
  const vlog_semantic::Semantics& semantics = analysis->semantics;
  const base::Result<extract::flow::Flow> flow = extract::flow::read_module(scope, semantics, *unit);
  const instantiate::InstantiationPlan own = instantiate::instantiation_plan(unit->name.text, scope.text(file), *unit);
  const auto an_input = [&](std::string_view name) {
    const auto found = std::ranges::find(own.ports, name, &instantiate::PlanPort::name);
    return found != own.ports.end() && found->direction == "input";
  };
  std::vector<std::string> driven;
  for (const std::string& port : ports) {
    const auto symbol = rename::sites::nearest(semantics, at, port);
    if (!symbol || std::to_underlying(*symbol) >= semantics.symbols.size()) continue;
    // A body tarvex could not read leaves each of them possibly driven.
    const bool drives = !flow || an_input(port) || flow->sides[std::to_underlying(*symbol)].written_outside ||
                        flow->sides[std::to_underlying(*symbol)].connected_outside;
    if (drives) driven.emplace_back(port);
  }
  return driven;
}

// One sentence for the connections left to the placeholder: those with no signal to bind and those whose signal
// is driven already.
std::string placeholder_warning(std::span<const std::string> unbound, std::span<const std::string> driven,
                                std::string_view module, std::string_view file_name, std::uint32_t line) {
  const auto quoted = [](std::span<const std::string> names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back(fmt::format("`{}`", name));
    return base::join(out, ", ");
  };
  const std::string drives = fmt::format("something else in `{}` already drives {}", module, quoted(driven));
  if (driven.empty()) {
    return fmt::format("no signal named {} is in scope at {}:{}, so those connections were left as {}.",
                       quoted(unbound), file_name, line, "`/* TODO: connect */`");
  }
  if (unbound.empty()) {
    return fmt::format("{}, so those connections at {}:{} were left as {}.", drives, file_name, line,
                       "`/* TODO: connect */`");
  }
  return fmt::format("no signal named {} is in scope at {}:{} and {}, so those connections were left as {}.",
                     quoted(unbound), file_name, line, drives, "`/* TODO: connect */`");
}

}  // namespace

base::Result<RefactorEdit> propagate_ports(std::span<const scope::Source> sources, const base::Path& path,
                                           std::uint32_t offset) {
  scope::Scope scope = scope::Scope::build(sources);
  return propagate_ports(scope, path, offset);
}

base::Result<RefactorEdit> propagate_ports(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  return TRY(connection(scope, path, offset)).edit;
}

base::Result<Finished> connection(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  const auto file = scope.index_of(path);
  if (!file) return base::fail(find::not_in_scope(path));
  const std::string_view text = scope.text(*file);
  const propagate::InstanceAt at = TRY(propagate::instance_at(scope.tree(*file).file->items, offset, "connect"));
  const ast::Instance& instance = *at.instance;
  const std::string module_type(at.instantiation->module_name.text);
  const find::LocatedModule located = TRY(find::locate_module(scope, find::Named{module_type}));
  if (list::has_wildcard(instance)) {
    return base::fail(
        fmt::format("`{}` connects with `.*`, which already binds every same-named port.", instance.name.text));
  }
  if (instance.ordered) {
    return base::fail(fmt::format("`{}` connects `{}`'s ports by position; tarvex propagates named connections only.",
                                  instance.name.text, module_type));
  }
  const auto found = find::find_module(scope.tree(located.file).file->items, located.name);
  if (!found) return base::fail(fmt::format("tarvex can no longer find the declaration of `{}`.", located.name));
  const std::vector<std::string> missing = propagate::missing_ports(*found->declaration, instance);
  if (missing.empty()) {
    return base::fail(fmt::format("`{}` already connects every port `{}` declares.", instance.name.text, located.name));
  }
  TRY(propagate::outside_conditional_arms(*found->declaration, missing, scope.text(located.file),
                                          scope.name_of(located.file)));
  const std::string file_name = scope.name_of(*file);
  std::vector<TextRange> spans = list::connection_spans(instance);
  const list::Found open =
      list::conn_list_open(text, instance.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
  if (!open.found) return base::fail(add::missing_parens(instance.name.text, file_name));

  const std::uint32_t name_at = instance.name.range.start;
  std::vector<std::string> driving = driving_ports(scope, located, *found->declaration, missing);
  std::erase_if(driving, [&](const std::string& port) { return !find::name_visible(scope, *file, name_at, port); });
  const ast::ModuleDecl* around = find::unit_at(scope.tree(*file).file->items, name_at);
  const std::vector<std::string> driven = already_driven(scope, *file, around, name_at, driving);

  Plan plan;
  std::vector<TextEdit> edits;
  std::vector<std::string> unbound;
  for (const std::string& port : missing) {
    const bool visible = find::name_visible(scope, *file, name_at, port);
    if (!visible) unbound.push_back(port);
    const bool bound = visible && std::ranges::find(driven, port) == driven.end();
    const std::string element =
        fmt::format(".{}({})", list::spelled(port), bound ? list::spelled(port) : "/* TODO: connect */");
    std::vector<TextEdit> made = list::append_to_list(text, open, spans, element);
    const std::uint32_t last = made.empty() ? open.offset : made.back().range.start;
    std::ranges::move(made, std::back_inserter(edits));
    spans.push_back({last, last});
  }
  TRY(add::guard_conditionals(add::list_directives(instance.directives),
                              edits.empty() ? open.offset : edits.front().range.start,
                              fmt::format("the connection list of `{}`", instance.name.text), text, scope.path(*file),
                              file_name, plan.warnings));
  if (!unbound.empty() || !driven.empty()) {
    const vlog_parser::LineIndex lines(text);
    const std::uint32_t line = lines.line_col(name_at).line;
    plan.warnings.push_back(
        note_at(scope.path(*file), {line},
                placeholder_warning(unbound, driven, around ? around->name.text : "", file_name, line)));
  }
  plan.add(*file, std::move(edits));
  plan.count = missing.size();
  std::vector<std::string> connections;
  for (const ast::Connection& connection : ast::parsed(instance.connections)) {
    connections.emplace_back(connection.name.text);
  }
  std::ranges::copy(missing, std::back_inserter(connections));
  plan.expected.emplace_back(*file, propagate::expected_shape(text, located.name, at.position, std::move(connections)));
  const std::string description = fmt::format("connecting the missing ports of `{}`", located.name);
  return finish(scope, std::move(plan), located.name, description);
}

}  // namespace vlog_refactor::ports
