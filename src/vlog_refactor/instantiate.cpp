#include "vlog_refactor/instantiate.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace vlog_refactor::instantiate {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;
using vlog_parser::TextRange;

namespace {

// The source of a range, or nothing when it is not a stretch of the text.
std::string_view slice(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (start > end || end > text.size() || !base::is_char_boundary(text, start) || !base::is_char_boundary(text, end)) {
    return {};
  }
  return text.substr(start, end - start);
}

std::string usable_default(std::string_view text, const ast::ParamPort& param) {
  if (!param.default_value) return {};
  const std::string_view value =
      base::trim(slice(text, param.default_value->range.start, param.default_value->range.end));
  if (value.empty() || value.contains('\n')) return {};
  const std::string probe = fmt::format("module __tarvex_probe;\n  m #(.P( {} )) u ();\nendmodule\n", value);
  if (!vlog_parser::parse_source_tolerant(probe).diagnostics.empty()) return {};
  return std::string(value);
}

std::string_view after_keyword(std::string_view piece, std::string_view keyword) {
  if (!keyword.empty() && piece.starts_with(keyword)) return piece.substr(keyword.size());
  return piece;
}

void plan_params(std::string_view text, const ast::ModuleDecl& module, InstantiationPlan& plan) {
  if (!module.params) return;
  std::string_view keyword;
  for (const auto& element : module.params->params) {
    if (element.raw()) continue;
    const ast::ParamPort& param = element.value;
    if (param.keyword != Kw::None) {
      keyword = vlog_parser::spelling(param.keyword);
    } else if (param.is_type) {
      keyword = "type";
    }
    if (keyword == "localparam" || param.name.text.empty()) continue;
    plan.params.push_back({std::string(param.name.text), usable_default(text, param)});
  }
}

void plan_ports(std::string_view text, const ast::ModuleDecl& module, InstantiationPlan& plan) {
  if (module.ports.kind == ast::PortListKind::Ansi) {
    std::string direction;
    std::string type;
    for (const auto& element : module.ports.ansi) {
      if (element.raw() || element.value.name.text.empty()) continue;
      const ast::AnsiPort& port = element.value;
      const std::string_view piece = base::trim(slice(text, port.range.start, port.name.range.start));
      if (!piece.empty()) {
        direction = std::string(vlog_parser::spelling(port.direction));
        type = one_line(after_keyword(piece, direction));
      }
      plan.ports.push_back({std::string(port.name.text), direction, type, false});
    }
  } else if (module.ports.kind == ast::PortListKind::NonAnsi) {
    for (const ast::NonAnsiPort& port : ast::parsed(module.ports.non_ansi)) {
      auto [direction, type] = non_ansi_type(module.items, text, port.name.text);
      plan.ports.push_back({std::string(port.name.text), std::move(direction), std::move(type), false});
    }
  }
}

std::string directives_warning(std::string_view module, std::string_view list) {
  return fmt::format(
      "`{}`'s {} carries compiler directives, so what it declares depends on the configuration; the skeleton names "
      "every entry written, from every `ifdef arm.",
      module, list);
}

}  // namespace

std::string one_line(std::string_view text) { return base::join(base::split_at_white_space(text), " "); }

bool ends_escaped(std::string_view text) {
  // The last word: after the last white-space character.
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    const base::DecodedChar decoded = base::decode_char(text.substr(at));
    at += decoded.size;
    if (decoded.valid && base::is_white_space(decoded.code)) start = at;
  }
  return text.substr(start).contains('\\');
}

void terminate(std::string& out, std::string_view text) {
  out += text;
  if (ends_escaped(text)) out += ' ';
}

std::pair<std::string, std::string> non_ansi_type(ast::List<ast::Item> items, std::string_view text,
                                                  std::string_view port) {
  for (const ast::Item& item : items) {
    const auto* decl = item.get_if<ast::PortDecl>();
    if (!decl || decl->declarators.empty()) continue;
    bool names = false;
    for (const ast::Declarator& declarator : decl->declarators) names = names || declarator.name.text == port;
    if (!names) continue;
    const std::string_view piece = base::trim(slice(text, item.range.start, decl->declarators.front().range.start));
    const std::string direction(vlog_parser::spelling(decl->direction));
    const std::string type = piece.starts_with(direction) ? one_line(piece.substr(direction.size())) : std::string();
    return {direction, type};
  }
  return {};
}

InstantiationPlan instantiation_plan(std::string_view module, std::string_view text,
                                     const ast::ModuleDecl& declaration) {
  InstantiationPlan plan;
  plan.module_name = std::string(module);
  plan_params(text, declaration, plan);
  plan_ports(text, declaration, plan);
  if (!declaration.ports.directives.empty()) plan.warnings.push_back(directives_warning(module, "port list"));
  if (declaration.params && !declaration.params->directives.empty()) {
    plan.warnings.push_back(directives_warning(module, "parameter list"));
  }
  return plan;
}

base::Result<InstantiationPlan> instantiation_plan(std::string_view module, std::string_view text,
                                                   std::optional<Site> site) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  const auto found = ports::find::find_module(parse.file.items, module);
  if (!found) {
    if (!parse.diagnostics.empty()) {
      return base::fail(fmt::format(
          "tarvex cannot read `{}`'s declaration: its file does not parse ({} at line {}), so no instantiation was "
          "written.",
          module, parse.diagnostics.front().message, parse.diagnostics.front().line));
    }
    return base::fail(fmt::format(
        "the file that declared `{}` no longer declares it, so tarvex cannot write an instantiation of it.", module));
  }
  InstantiationPlan plan = instantiation_plan(module, text, *found->declaration);
  if (site && site->semantics) {
    for (PlanPort& port : plan.ports) {
      port.same_name_visible = ports::find::visible_in(*site->semantics, site->offset, port.name);
    }
  }
  return plan;
}

base::Result<base::Path> module_definition(const vlog_semantic::workspace::WorkspaceIndex& index,
                                           std::string_view module, const scope::Naming& naming,
                                           std::string_view guess) {
  const auto defs = scope::instantiable_named(index, module);
  if (defs.empty()) return base::fail(fmt::format("tarvex indexes no module named `{}`.", module));
  if (defs.size() > 1) {
    scope::BaseNames base_names;
    for (const auto& def : defs) {
      if (const base::Path* path = index.path_of(def.file)) base_names.count(*path);
    }
    const auto name = [&](const base::Path& path) { return naming ? naming(path) : base_names.name(path); };
    return base::fail(declared_in_several(module, scope::declaring_files(index, defs, name), guess));
  }
  const base::Path* path = index.path_of(defs.front().file);
  if (!path) return base::fail(fmt::format("`{}`'s declaring file is not in scope.", module));
  return *path;
}

std::string InstantiationPlan::render_with(const Layout& layout, Value value) const {
  const std::string entry_indent = layout.indent + layout.unit;
  std::string out = module_name;
  std::size_t slot = 0;
  if (!params.empty()) {
    out += " #(\n";
    for (std::size_t at = 0; at < params.size(); ++at) {
      out += entry_indent + ".";
      terminate(out, params[at].name);
      out += "(";
      terminate(out, value(++slot, params[at].default_value));
      out += ")";
      out += at + 1 < params.size() ? ",\n" : "\n";
    }
    out += layout.indent + ")";
  }
  out += " ";
  const std::string instance = module_name.starts_with('\\') ? "\\u_" + module_name.substr(1) : "u_" + module_name;
  out += value(++slot, instance);
  out += " (";
  if (!ports.empty()) {
    out += "\n";
    for (std::size_t at = 0; at < ports.size(); ++at) {
      out += entry_indent + ".";
      terminate(out, ports[at].name);
      out += "(";
      terminate(out, ports[at].same_name_visible ? ports[at].name : value(++slot, ports[at].name));
      out += ")";
      out += at + 1 < ports.size() ? ",\n" : "\n";
    }
    out += layout.indent;
  }
  out += ");";
  return out;
}

std::string InstantiationPlan::render(const Layout& layout) const {
  return render_with(layout, [](std::size_t, std::string_view default_text) { return std::string(default_text); });
}

bool InstantiationPlan::has_escaped_identifier() const {
  if (module_name.starts_with('\\')) return true;
  for (const PlanParam& param : params) {
    if (param.name.starts_with('\\') || param.default_value.contains('\\')) return true;
  }
  for (const PlanPort& port : ports) {
    if (port.name.starts_with('\\')) return true;
  }
  return false;
}

}  // namespace vlog_refactor::instantiate
