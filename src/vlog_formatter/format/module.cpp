// Modules, interfaces, programs and packages, with their headers.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

Kw end_keyword(Kw keyword) {
  if (keyword == Kw::Interface) return Kw::Endinterface;
  return keyword == Kw::Program ? Kw::Endprogram : Kw::Endmodule;
}

}  // namespace

Fmt::UnitParts Fmt::unit_parts(const ast::ModuleDecl& module, Level level) const {
  return {.head = module_head(module, level),
          .body = body(item_seq(module.items, level + 1), module.before_end),
          .closing = concat(end_keyword(module.keyword), label_tail(module.end_label))};
}

Fmt::UnitParts Fmt::unit_parts(const ast::PackageDecl& package, Level level) const {
  return {.head = concat("package", spaced(package.keyword_comments), named(package.name), semi(package.semi_comments)),
          .body = body(item_seq(package.items, level + 1), package.end_comments),
          .closing = concat("endpackage", label_tail(package.end_label))};
}

Doc Fmt::layout(const ast::ModuleDecl& module, Level level) const {
  const UnitParts unit = unit_parts(module, level);
  return concat(unit.head, unit.body, unit.closing);
}

Doc Fmt::layout(const ast::PackageDecl& package, Level level) const {
  const UnitParts unit = unit_parts(package, level);
  return concat(unit.head, unit.body, unit.closing);
}

Doc Fmt::split_unit(const ast::Item& item, const Split& split, Level level) const {
  const auto* module = item.get_if<ast::ModuleDecl>();
  const UnitParts unit = module ? unit_parts(*module, level) : unit_parts(item.as<ast::PackageDecl>(), level);
  const ast::Surroundings above{.leading_comments = item.meta->leading_comments, .attributes = item.meta->attributes};
  const fence::Region* closing = fence::region_at(kept_.regions, split.end_keyword);
  return concat(
      member(above, item.range.start, [&] { return unit.head; }), unit.body,
      closing ? region_text(*closing) : concat(kept_gap(split.end_keyword), unit.closing, trailing(*item.meta)));
}

Doc Fmt::module_head(const ast::ModuleDecl& module, Level level) const {
  Doc imports;
  for (const ast::HeaderImport& import : module.imports) {
    append(imports, indent(Hard, with_meta(*import.meta, concat("import ", join_paths(import.paths), ";"))), Hard);
  }
  return concat(word_then(module.keyword, module.after_keyword), named(module.name), imports,
                module.params ? param_ports(*module.params, level) : None, inline_then(module.before_ports, None),
                ports(module.ports, level), semi(module.before_semi));
}

ListLayout Fmt::header_list(CommentSpan dangling) const {
  return {.dangling = dangling,
          .force_break = style_.port_lists == PortLists::OnePerLine,
          .extra_indent = style_.list_indent == ListIndent::Wrap};
}

// ` #(...)`
Doc Fmt::param_ports(const ast::ParamPortList& list, Level level) const {
  const auto row_of = [&](const ast::ListElem<ast::ParamPort>& element) { return param_port_cells(element); };
  return concat(
      spaced(list.before_hash), "#", tight(list.after_hash),
      aligned_list(list.params, list.directives, DeclarationTable, level, header_list(list.dangling), row_of));
}

// ` (...)`
Doc Fmt::ports(const ast::PortList& ports, Level level) const {
  if (ports.kind == ast::PortListKind::None) return None;
  if (ports.kind == ast::PortListKind::Ansi) {
    const auto row_of = [&](const ast::ListElem<ast::AnsiPort>& element) { return ansi_port_cells(element); };
    return concat(" ",
                  aligned_list(ports.ansi, ports.directives, PortTable, level, header_list(ports.dangling), row_of));
  }
  const auto entry_of = [&](const ast::ListElem<ast::NonAnsiPort>& port) {
    return entry(port, named(port.value.name), comma_if(port.comma()));
  };
  return concat(" ", list(ports.non_ansi, header_list(ports.dangling), entry_of, ports.directives));
}

Doc Fmt::param_port_plain(const ast::ParamPort& port) const {
  return concat(word_then(port.keyword, port.after_keyword), port.is_type ? "type " : None,
                type_then(port.data_type, port.before_name), spaced_dims(named(port.name), port.dims),
                initial_value(*port.default_comments, port.default_value));
}

// `parameter int` | `Width` | `= 8`
Row Fmt::param_port_cells(const ast::ListElem<ast::ParamPort>& element) const {
  const ast::ParamPort& port = element.value;
  const bool has_cells =
      port.default_value && (port.keyword != Kw::None || port.is_type || !port.data_type.is_implicit()) &&
      ast::all_empty(element.meta->attributes, port.after_keyword, port.before_name, port.default_comments);
  const std::optional<std::uint32_t> eq = has_cells ? source_.eq_offset(port.default_value->range.start) : std::nullopt;
  if (!eq) return {.cells = {param_port_plain(port)}};
  return {.cells = {words({port.keyword, port.is_type ? "type" : None, data_type(port.data_type)}),
                    spaced_dims(named(port.name), port.dims), value_cell(port.default_value)},
          .starts = {port.name.range.start, *eq}};
}

// `input logic [7:0]` | `data`
Row Fmt::ansi_port_cells(const ast::ListElem<ast::AnsiPort>& element) const {
  const ast::AnsiPort& port = element.value;
  const Doc name =
      concat(spaced_dims(named(port.name), port.dims), initial_value(*port.default_comments, port.default_value));
  if (!ast::all_empty(element.meta->attributes, port.after_direction, port.before_name)) {
    return {.cells = {concat(word_then(port.direction, port.after_direction), word_then(port.net_type),
                             type_then(port.data_type, port.before_name), name)}};
  }
  const Doc type = words({port.direction, port.net_type, data_type(port.data_type)});
  if (type.empty()) return {.cells = {name}};
  return {.cells = {type, name}, .starts = {port.name.range.start}};
}

}  // namespace vlog_formatter
