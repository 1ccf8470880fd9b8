#include "vlog_refactor/inline/source.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_refactor::inlining::source {

using vlog_parser::Kw;
using vlog_semantic::SymbolKind;

namespace {

std::string holds(std::string_view module, std::string_view what) {
  return fmt::format(
      "`{}` holds {}, which does not mean the same thing written inside another module; tarvex made "
      "no edits.",
      module, what);
}

base::Result<void> check_items(ast::List<ast::Item> items, std::string_view module) {
  for (const ast::Item& item : items) {
    if (item.is<ast::ModuleDecl, ast::PackageDecl>()) return base::fail(holds(module, "a declaration of its own"));
    if (item.is<ast::Directive>()) {
      return base::fail(fmt::format(
          "`{}` writes a compiler directive among its items, and tarvex does not evaluate one, so it cannot tell what "
          "its body really is.",
          module));
    }
    if (item.is<ast::MacroCall>()) {
      return base::fail(fmt::format(
          "`{}` invokes a macro as one of its items, and tarvex does not expand macros, so it cannot tell what it "
          "would be copying.",
          module));
    }
    if (item.is<ast::Initial>()) return base::fail(holds(module, "an `initial` block"));
    if (item.is<ast::Final>()) return base::fail(holds(module, "a `final` block"));
    if (item.is<ast::BindDirective>()) return base::fail(holds(module, "a `bind` directive"));
    if (item.is<ast::GenerateRegion, ast::GenIf, ast::GenCase, ast::GenFor, ast::GenBlock>()) {
      return base::fail(fmt::format(
          "`{0}` uses a `generate` construct, whose block names are reachable through the hierarchy (`u_{0}.gen.x`) "
          "and would become names of `M`'s own; tarvex will not inline it.",
          module));
    }
    if (item.is<ast::ErrorText>())
      return base::fail(fmt::format("part of `{}` did not parse, so tarvex will not copy it.", module));
  }
  return {};
}

std::string_view slice(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size() || !base::is_char_boundary(text, range.start) ||
      !base::is_char_boundary(text, range.end)) {
    return {};
  }
  return text.substr(range.start, range.end - range.start);
}

base::Result<std::vector<Port>> read_ports(const ast::ModuleDecl& module, std::string_view text,
                                           const vlog_semantic::workspace::WorkspaceIndex& index) {
  const std::string_view name = module.name.text;
  std::vector<Port> ports;
  switch (module.ports.kind) {
    case ast::PortListKind::None:
    case ast::PortListKind::Empty:
      return ports;
    case ast::PortListKind::NonAnsi:
      return base::fail(fmt::format(
          "`{}` declares its ports in the Verilog-2001 style, with the directions written in its body; convert them "
          "to ANSI ports first (tarvex: convert to ANSI ports).",
          name));
    case ast::PortListKind::Ansi:
      break;
  }
  if (!module.ports.directives.empty()) {
    return base::fail(
        fmt::format("`{}`'s port list carries compiler directives, so which ports it really declares depends on the "
                    "configuration; tarvex made no edits.",
                    name));
  }
  std::string direction;
  bool variable = false;
  for (const ast::AnsiPort& port : ast::parsed(module.ports.ansi)) {
    if (port.direction != Kw::None) direction = std::string(vlog_parser::spelling(port.direction));
    if (!vlog_semantic::continues_previous(port)) variable = declares_variable(port.net_type, port.data_type);
    if (port.name.text.empty()) continue;
    if (direction == "inout") {
      return base::fail(fmt::format(
          "`{}`'s port `{}` is an `inout`, whose two directions tarvex cannot reproduce by substituting a name; no "
          "edits were made.",
          name, port.name.text));
    }
    if (!port.dims.empty()) {
      return base::fail(fmt::format(
          "`{}`'s port `{}` has an unpacked dimension, and a port array is not one name tarvex can substitute; no "
          "edits were made.",
          name, port.name.text));
    }
    const std::string_view type = base::trim(slice(text, port.data_type.range));
    const auto is_interface = [&] {
      for (const auto& def : index.units(type)) {
        if (def.kind == SymbolKind::Interface) return true;
      }
      return false;
    };
    if (direction.empty() && !type.empty() && (type.contains('.') || is_interface())) {
      return base::fail(fmt::format(
          "`{}`'s port `{}` is of interface type `{}`, whose signals are named through the port rather than "
          "substituted for it; tarvex made no edits.",
          name, port.name.text, type));
    }
    ports.push_back({std::string(port.name.text), direction, variable});
  }
  return ports;
}

// `#(parameter int A = 1, logic [3:0] B = 2)`: an element that writes a type of its own takes it, with or without
// a keyword; only an element that writes neither keeps the one before it.
std::vector<Param> read_params(const ast::ModuleDecl& module, std::string_view text) {
  std::vector<Param> params;
  if (!module.params) return params;
  std::string_view keyword;
  TextRange type_range;
  for (const ast::ParamPort& param : ast::parsed(module.params->params)) {
    const TextRange head{param.range.start, param.name.range.start};
    if (param.keyword != Kw::None) {
      keyword = vlog_parser::spelling(param.keyword);
      const std::string_view written = slice(text, head);
      std::size_t found = written.find("parameter");
      std::size_t length = 9;
      if (found == std::string_view::npos) {
        found = written.find("localparam");
        length = 10;
      }
      type_range = found == std::string_view::npos
                       ? head
                       : TextRange{static_cast<std::uint32_t>(head.start + found + length), head.end};
    } else if (param.is_type || !param.data_type.is_implicit()) {
      type_range = head;
    }
    if (param.name.text.empty()) continue;
    const TextRange default_range = param.default_value ? param.default_value->range : TextRange{};
    params.push_back({std::string(param.name.text), type_range, default_range, keyword == "localparam"});
  }
  return params;
}

base::Result<std::vector<TextEdit>> read_implicit(ast::List<ast::Item> items, std::string_view module) {
  std::vector<TextEdit> implicit;
  for (const ast::Item& item : items) {
    const auto* instantiation = item.get_if<ast::Instantiation>();
    if (!instantiation) continue;
    const auto take = [&](ast::List<ast::ListElem<ast::Connection>> connections) -> base::Result<void> {
      for (const ast::Connection& connection : ast::parsed(connections)) {
        if (connection.is_wildcard()) {
          return base::fail(fmt::format(
              "`{0}`'s body connects `{1}`'s ports with `.*`, and inlining renames the signals those ports bind to; "
              "expand `.*` in `{0}` first (tarvex: expand `.*`).",
              module, instantiation->module_name.text));
        }
        if (!connection.value() && !connection.name.text.empty()) {
          implicit.push_back({connection.range, std::string(connection.name.text)});
        }
      }
      return {};
    };
    if (instantiation->params) TRY(take(instantiation->params->connections));
    for (const ast::Instance& instance : instantiation->instances) {
      if (!instance.ordered) TRY(take(instance.connections));
    }
  }
  return implicit;
}

TextRange span_of_body(const ast::ModuleDecl& module) {
  std::uint32_t start = UINT32_MAX;
  std::uint32_t end = 0;
  const auto cover = [&](TextRange range) {
    start = std::min(start, range.start);
    end = std::max(end, range.end);
  };
  for (const ast::Item& item : module.items) {
    cover(item.range);
    for (const vlog_parser::Comment& comment : item.meta->leading_comments) cover(comment.range);
    for (const vlog_parser::Comment& comment : item.meta->closing_comments) cover(comment.range);
    for (const ast::RawText& attribute : item.meta->attributes) cover(attribute.range);
    if (item.meta->trailing_comment) cover(item.meta->trailing_comment->range);
  }
  for (const vlog_parser::Comment& comment : module.before_end) cover(comment.range);
  return start == UINT32_MAX ? TextRange{} : TextRange{start, end};
}

}  // namespace

base::Result<Source> Source::read(ast::List<ast::Item> items, std::string_view text,
                                  const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view module) {
  const ast::ModuleDecl* declaration = nullptr;
  for (const ast::Item& item : items) {
    const auto* unit = item.get_if<ast::ModuleDecl>();
    if (unit && unit->name.text == module) {
      declaration = unit;
      break;
    }
  }
  if (!declaration) {
    return base::fail(
        fmt::format("the file that declared `{}` no longer declares it, so tarvex cannot inline it.", module));
  }
  if (declaration->keyword != Kw::Module && declaration->keyword != Kw::Macromodule) {
    return base::fail(fmt::format(
        "`{}` is an `{}`, whose signals are its surface rather than a body tarvex can copy; no edits were made.",
        module, vlog_parser::spelling(declaration->keyword)));
  }
  TRY(check_items(declaration->items, module));
  Source source;
  source.declaration = declaration;
  source.ports = TRY(read_ports(*declaration, text, index));
  source.params = read_params(*declaration, text);
  for (const ast::HeaderImport& header : declaration->imports) {
    for (const ast::ImportPath& path : header.paths) {
      source.imports.push_back(fmt::format("{}::{}", path.package.text, path.item.text));
    }
  }
  source.implicit = TRY(read_implicit(declaration->items, module));
  source.body_span = span_of_body(*declaration);
  return source;
}

bool declares_variable(Kw net_type, const ast::DataType& type) {
  return net_type == Kw::Var ||
         (net_type == Kw::None && (!type.name.text.empty() || type.enum_type() || type.struct_type()));
}

bool is_net_port(const ast::ModuleDecl& module, std::string_view name) {
  if (module.ports.kind == ast::PortListKind::Ansi) {
    bool variable = false;
    for (const ast::AnsiPort& port : ast::parsed(module.ports.ansi)) {
      if (!vlog_semantic::continues_previous(port)) variable = declares_variable(port.net_type, port.data_type);
      if (port.name.text == name) return !variable;
    }
    return false;
  }
  // `output y;` is a net unless the port declaration or a declaration that completes it gives it a data type.
  bool port = false, variable = false;
  const auto declares = [&](const auto& declarators) {
    return std::ranges::any_of(declarators, [&](const ast::Declarator& d) { return d.name.text == name; });
  };
  for (const ast::Item& item : module.items) {
    if (const auto* decl = item.get_if<ast::PortDecl>(); decl && declares(decl->declarators)) {
      port = true;
      variable = variable || declares_variable(decl->net_type, decl->ty);
    } else if (const auto* data = item.get_if<ast::DataDecl>(); data && declares(data->declarators)) {
      variable = variable || declares_variable(data->net_type, data->ty);
    }
  }
  return port && !variable;
}

}  // namespace vlog_refactor::inlining::source
