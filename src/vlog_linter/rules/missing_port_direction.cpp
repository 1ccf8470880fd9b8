#include <algorithm>

#include <fmt/core.h>

#include "base/flat_map.hpp"
#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace missing_port_direction {

using NameSet = base::FlatSet<std::string_view>;

NameSet typedef_names(ast::List<ast::Item> items) {
  NameSet names;
  for (const ast::Item& item : items) {
    if (const auto* type = item.get_if<ast::Typedef>()) names.insert(unescaped(type->name.text));
  }
  return names;
}

// The names that a unit's body gives a direction, or that need none. Absent when there may be more than can be seen.
std::optional<NameSet> settled_ports(const LintContext& context, const ast::Item& unit_item,
                                     const NameSet& file_typedefs) {
  const auto& unit = unit_item.as<ast::ModuleDecl>();
  const NameSet unit_typedefs = typedef_names(unit.items);
  const auto may_be_interface = [&](const ast::DataDecl& decl) {
    const std::string_view type = unescaped(decl.ty.name.text);
    return decl.net_type == Kw::None && decl.ty.is_user_defined() && !type.contains("::") &&
           !unit_typedefs.contains(type) && !file_typedefs.contains(type);
  };
  NameSet names;
  bool complete = true;
  const auto add = [&](ast::List<ast::Declarator> declarators) {
    for (const ast::Declarator& declarator : declarators) {
      names.insert(unescaped(declarator.name.text));
      if (is_macro_name(declarator.name.text)) complete = false;
    }
  };
  for (const ast::Item& item : context.items_inside(unit_item)) {
    if (may_hide_declarations(item)) complete = false;
    if (const auto* port = item.get_if<ast::PortDecl>()) add(port->declarators);
    if (const auto* data = item.get_if<ast::DataDecl>(); data && may_be_interface(*data)) add(data->declarators);
  }
  return complete ? std::optional(std::move(names)) : std::nullopt;
}

std::vector<ast::Name> unsettled_ports(const LintContext& context) {
  const NameSet file_typedefs = typedef_names(context.tree().items);
  std::vector<ast::Name> ports;
  for (const ast::Item& item : context.items()) {
    const auto* unit = item.get_if<ast::ModuleDecl>();
    if (!unit || unit->ports.non_ansi.empty() || !is_readable(unit->ports.non_ansi, unit->ports.directives)) continue;
    const std::optional<NameSet> settled = settled_ports(context, item, file_typedefs);
    if (!settled) continue;
    for (const ast::NonAnsiPort& port : parsed(unit->ports.non_ansi)) {
      if (!is_macro_name(port.name.text) && !settled->contains(unescaped(port.name.text))) ports.push_back(port.name);
    }
  }
  return ports;
}

void check(const LintContext& context, Findings& findings) {
  if (!context.parsed_cleanly()) return;
  const std::vector<ast::Name> ports = unsettled_ports(context);
  if (ports.empty()) return;
  // A directive takes the rest of its line, so a declaration on the line of an `ifdef` is not in the tree.
  const std::span<const std::string_view> raw_words = context.raw_words();
  for (const ast::Name& port : ports) {
    if (std::ranges::binary_search(raw_words, unescaped(port.text))) continue;
    findings.report(port.range,
                    fmt::format("port `{}` is listed in the header but given no direction in the body", port.text));
  }
}

}  // namespace missing_port_direction

const Rule MissingPortDirection{
    .name = "missing-port-direction",
    .summary = "declare a direction in the body for every port a non-ANSI header lists",
    .severity = Severity::Error,
    .doc = R"(A header such as `module m(a, b);` only names the ports; each needs an `input`, `output`, `inout` or
`ref` declaration in the body, and without one the module does not compile.

The rule reports each name of such a header that has none. **It is silent wherever the declaration could be out of
its sight**: in a unit with an `include`, a macro call or conditional ports, for a name that occurs in a directive,
a macro use or an attribute, and in a file that did not parse cleanly. A port that is declared with a type that the
file does not define is accepted, since that may be an interface. There is no fix, since the direction cannot be
guessed.)",
    .default_on = true,
    .check = missing_port_direction::check,
};

}  // namespace vlog_linter::rules
