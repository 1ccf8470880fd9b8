#include "tarvex_mcp/tools/interface.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/names.hpp"
#include "vlog_refactor/instantiate.hpp"

namespace tarvex_mcp::tools::interface {
namespace {

using vlog_semantic::Symbol;
using vlog_semantic::SymbolKind;

bool is_unit_kind(SymbolKind kind) {
  return kind == SymbolKind::Module || kind == SymbolKind::Interface || kind == SymbolKind::Package ||
         kind == SymbolKind::Class;
}

std::string_view short_name(std::string_view name) {
  const std::size_t colons = name.rfind("::");
  return colons == std::string_view::npos ? name : name.substr(colons + 2);
}

std::vector<std::string> member_outline(const project::Project& project, const project::analysis::Analysis& analysis,
                                        const Found& found, std::string_view name) {
  std::vector<std::string> lines;
  if (const std::optional<std::string> base =
          class_base(analysis.file.items, found.def.name_range.start, found.def.name_range.end)) {
    lines.push_back("extends " + *base);
  }
  std::vector<std::tuple<std::uint32_t, std::string_view, std::string_view>> members;
  for (const auto& [member, defs] : project.index.members_of(name)) {
    for (const vlog_semantic::workspace::Def& def : defs) {
      const base::Path* path = project.index.path_of(def.file);
      if (path == nullptr || !(*path == found.path)) continue;
      if (def.name_range.start < found.def.range.start || def.name_range.end > found.def.range.end) continue;
      members.emplace_back(def.lines.line, names::kind_word(def.kind), member);
    }
  }
  std::ranges::stable_sort(members);
  for (const auto& [line, kind, member] : members) lines.push_back(fmt::format("{} {}  {}", kind, member, line));
  return lines;
}

// The unpacked dimensions written after an ANSI port's name: each leading bracket group, blanks collapsed.
std::string dimensions(std::string_view after_name) {
  std::string out;
  std::string_view rest = base::trim_start(after_name);
  while (rest.starts_with('[')) {
    std::size_t depth = 0;
    std::size_t end = 0;
    for (; end < rest.size(); ++end) {
      if (rest[end] == '[') ++depth;
      if (rest[end] == ']' && --depth == 0) break;
    }
    if (end == rest.size()) break;
    out += render::one_line(rest.substr(0, end + 1));
    rest = base::trim_start(rest.substr(end + 1));
  }
  return out;
}

const Symbol* unit_symbol(const project::analysis::Analysis& analysis, const Found& found, std::string_view name) {
  const Symbol* first = nullptr;
  for (const vlog_semantic::SymbolId id : analysis.semantics.symbols_named(name)) {
    const Symbol& symbol = analysis.semantics.symbols[id];
    if (symbol.kind != found.def.kind) continue;
    if (symbol.name_range == found.def.name_range) return &symbol;
    if (first == nullptr) first = &symbol;
  }
  return first;
}

base::Result<std::vector<std::string>> interface_outline(const project::analysis::Analysis& analysis,
                                                         const Found& found, std::string_view name) {
  const vlog_refactor::instantiate::InstantiationPlan plan =
      TRY(vlog_refactor::instantiate::instantiation_plan(name, analysis.text));
  const Symbol* unit = unit_symbol(analysis, found, name);
  const std::optional<vlog_semantic::ScopeId> scope = unit != nullptr ? unit->body_scope : std::nullopt;
  const vlog_semantic::Semantics& semantics = analysis.semantics;

  std::vector<std::string> lines;
  for (const vlog_refactor::instantiate::PlanParam& param : plan.params) {
    const std::string value = render::one_line(param.default_value);
    lines.push_back(value.empty() ? "param " + param.name : fmt::format("param {} = {}", param.name, value));
  }
  for (const vlog_refactor::instantiate::PlanPort& port : plan.ports) {
    std::string unpacked;
    if (scope) {
      for (const vlog_semantic::SymbolId id : semantics.symbols_named(port.name)) {
        const Symbol& symbol = semantics.symbols[id];
        if (symbol.scope != *scope || symbol.kind != SymbolKind::Port || symbol.second_range) continue;
        unpacked =
            dimensions(project::analysis::Analysis::slice(analysis.text, symbol.name_range.end, symbol.range.end));
        break;
      }
    }
    std::vector<std::string_view> parts;
    for (const std::string_view part : {std::string_view(port.direction), base::trim(port.port_type),
                                        std::string_view(port.name), std::string_view(unpacked)}) {
      if (!part.empty()) parts.push_back(part);
    }
    lines.push_back(render::one_line(base::join(parts, " ")));
  }
  if (scope && found.def.kind == SymbolKind::Interface) {
    for (const Symbol& symbol : semantics.symbols) {
      if (symbol.scope != *scope || symbol.kind != SymbolKind::Modport) continue;
      const std::string text =
          render::one_line(project::analysis::Analysis::slice(analysis.text, symbol.range.start, symbol.range.end));
      lines.push_back(text.starts_with("modport") ? text : "modport " + text);
    }
  }
  render::warnings(lines, plan.warnings);
  return lines;
}

}  // namespace

std::vector<Found> candidates(const project::Project& project, std::string_view name) {
  const std::size_t colons = name.find("::");
  const vlog_semantic::workspace::Defs defs =
      colons == std::string_view::npos ? project.index.units(name)
                                       : project.index.member(name.substr(0, colons), name.substr(colons + 2));
  std::vector<Found> found;
  for (const vlog_semantic::workspace::Def& def : defs) {
    if (!is_unit_kind(def.kind)) continue;
    if (const base::Path* path = project.index.path_of(def.file)) found.push_back({*path, def});
  }
  return found;
}

std::optional<std::string> class_base(read_item::Items items, std::uint32_t start, std::uint32_t end) {
  const auto holder = std::ranges::find_if(
      items, [&](const vlog_parser::ast::Item& item) { return item.range.start <= start && end <= item.range.end; });
  if (holder == items.end()) return std::nullopt;
  if (const auto* declared = holder->get_if<vlog_parser::ast::ClassDecl>();
      declared != nullptr && declared->name.range.start == start && declared->name.range.end == end) {
    if (declared->extends == nullptr) return std::nullopt;
    return std::string(declared->extends->base.text);
  }
  for (const read_item::Items nested : read_item::child_items(*holder)) {
    if (std::optional<std::string> base = class_base(nested, start, end)) return base;
  }
  return std::nullopt;
}

base::Result<std::vector<std::string>, Refused> unit_outline(project::Project& project, std::string_view name) {
  std::vector<Found> found = candidates(project, name);
  if (found.empty() && !project.walked) {
    project.refresh(true);
    found = candidates(project, name);
  }
  if (found.empty()) {
    const std::vector<std::string> similar = names::similar_units(project.index, name);
    return base::fail(fmt::format("no module, interface, package or class named `{}`{}.", base::echoed(name),
                                  similar.empty() ? "" : "; similar: " + base::join(similar, ", ")));
  }
  if (found.size() > 1) {
    std::vector<std::string> sites;
    for (const Found& candidate : found) {
      sites.push_back(fmt::format("{}:{}", project.relative(candidate.path), candidate.def.lines.line));
    }
    return base::fail(Several{.name = std::string(name), .sites = std::move(sites)});
  }
  const Found& unit = found.front();
  const std::shared_ptr<const project::analysis::Analysis> analysis = TRY(project.analysis(unit.path));
  const std::string_view bare = short_name(name);
  std::vector<std::string> lines{fmt::format("{}:{}", project.relative(unit.path), unit.def.lines.line)};
  std::vector<std::string> rest = unit.def.kind == SymbolKind::Package || unit.def.kind == SymbolKind::Class
                                      ? member_outline(project, *analysis, unit, bare)
                                      : TRY(interface_outline(*analysis, unit, bare));
  std::ranges::move(rest, std::back_inserter(lines));
  return lines;
}

}  // namespace tarvex_mcp::tools::interface
