#include "vlog_refactor/extract/render.hpp"

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_semantic/syntax.hpp"

namespace vlog_refactor::extract::render {

using vlog_parser::Kw;

namespace {

bool is_word_start(char c) { return base::is_letter(c) || c == '_'; }

std::string_view piece(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size()) return {};
  return text.substr(range.start, range.end - range.start);
}

bool declares(const ast::Declarator& declarator, std::string_view name) { return declarator.name.text == name; }

}  // namespace

bool is_plain(const ast::DataType& type) {
  return !type.params() && !type.enum_type() && !type.struct_type() &&
         type.virtual_interface == ast::VirtualInterface::No;
}

base::Result<std::string> type_text(std::string_view module, std::string_view name, std::string_view text,
                                    const ast::DataType& type) {
  if (!is_plain(type)) {
    return base::fail(
        fmt::format("`{}` declares `{}` with a type tarvex does not move into a port list (an anonymous aggregate, a "
                    "parameterized reference or a virtual interface).",
                    module, name));
  }
  std::string out(!type.name.text.empty()    ? type.name.text
                  : type.keyword != Kw::None ? vlog_parser::spelling(type.keyword)
                                             : std::string_view());
  if (type.signing != Kw::None) {
    if (!out.empty()) out += ' ';
    out += vlog_parser::spelling(type.signing);
  }
  if (!type.packed_dims.empty()) {
    if (!out.empty()) out += ' ';
    for (const ast::Dim& dim : type.packed_dims) out += piece(text, dim.range);
  }
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < text.size();) {
    if (!base::is_word_char(text[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && base::is_word_char(text[at])) ++at;
    const bool after_tick = start > 0 && text[start - 1] == '\'';
    if (is_word_start(text[start]) && !after_tick) found.emplace_back(text.substr(start, at - start));
  }
  return found;
}

std::optional<Site> site_of(const ast::ModuleDecl& module, std::string_view name) {
  if (module.ports.kind == ast::PortListKind::Ansi) {
    const ast::AnsiPort* typed = nullptr;
    for (const auto& element : module.ports.ansi) {
      if (element.raw()) {
        typed = nullptr;
        continue;
      }
      const ast::AnsiPort& port = element.value;
      if (!typed || !vlog_semantic::continues_previous(port)) typed = &port;
      if (port.name.text == name) return HeaderPort{&port, typed};
    }
  }
  if (module.params) {
    const ast::ParamPort* typed = nullptr;
    for (const auto& element : module.params->params) {
      if (element.raw()) {
        typed = nullptr;
        continue;
      }
      const ast::ParamPort& param = element.value;
      if (!typed || !vlog_semantic::continues_previous(param)) typed = &param;
      if (param.name.text == name) return HeaderParam{&param, typed};
    }
  }
  std::optional<BodyDecl> data;
  std::optional<BodyPort> port;
  for (const ast::Item& item : module.items) {
    if (const auto* decl = item.get_if<ast::ParamDecl>()) {
      for (const ast::Declarator& declarator : decl->declarators) {
        if (declares(declarator, name)) return BodyParam{&item, decl, &declarator};
      }
    } else if (const auto* decl = item.get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : decl->declarators) {
        if (declares(declarator, name)) data = BodyDecl{&item, decl, &declarator};
      }
    } else if (const auto* decl = item.get_if<ast::PortDecl>()) {
      for (const ast::Declarator& declarator : decl->declarators) {
        if (declares(declarator, name)) port = BodyPort{&item, decl, &declarator};
      }
    }
  }
  if (port) {
    if (data) {
      port->data_item = data->item;
      port->data = data->data;
      port->data_declarator = data->declarator;
    }
    return *port;
  }
  if (data) return *data;
  return std::nullopt;
}

std::string new_module(std::string_view name, const std::vector<std::string>& imports, const std::vector<Param>& params,
                       const std::vector<Port>& ports, std::string_view body, std::string_view eol) {
  std::string out = fmt::format("module {}", name);
  for (const std::string& import : imports) out += fmt::format("{}  import {};", eol, import);
  std::string separator = imports.empty() ? std::string(" ") : std::string(eol);
  if (!params.empty()) {
    out += separator + "#(" + std::string(eol);
    for (std::size_t at = 0; at < params.size(); ++at) {
      const Param& param = params[at];
      out += "  " + param.head;
      instantiate::terminate(out, param.name);
      if (!param.default_value.empty()) out += " = " + param.default_value;
      if (at + 1 < params.size()) out += ",";
      out += eol;
    }
    out += ")";
    separator = " ";
  }
  if (ports.empty()) {
    out += separator + "();" + std::string(eol);
  } else {
    out += separator + "(" + std::string(eol);
    for (std::size_t at = 0; at < ports.size(); ++at) {
      out += "  " + ports[at].head;
      instantiate::terminate(out, ports[at].name);
      if (at + 1 < ports.size()) out += ",";
      out += eol;
    }
    out += ");" + std::string(eol);
  }
  out += body;
  if (!body.ends_with('\n')) out += eol;
  out += "endmodule" + std::string(eol);
  return out;
}

base::Result<std::string> instantiation(std::string_view name, std::string_view module_text, std::string_view indent,
                                        std::string_view eol) {
  instantiate::InstantiationPlan plan = TRY(instantiate::instantiation_plan(name, module_text));
  for (instantiate::PlanPort& port : plan.ports) port.same_name_visible = true;
  const std::size_t params = plan.params.size();
  const std::string text = plan.render_with(
      {.indent = std::string(indent), .unit = "  "}, [&](std::size_t slot, std::string_view default_text) {
        return slot <= params ? plan.params[slot - 1].name : std::string(default_text);
      });
  return eol == "\n" ? text : with_line_ends(text, eol);
}

}  // namespace vlog_refactor::extract::render
