// Instantiations, gates, continuous assignments and `bind`.
#include <algorithm>

#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::layout(const ast::Instantiation& instantiation, Level level) const {
  Doc head = named(instantiation.module_name);
  if (const ast::ParamAssignments* params = instantiation.params) {
    append(head, gap(params->before_hash, " "), "#", gap(params->after_hash, None),
           connections(params->connections, params->directives, params->empty_comments, level));
  }
  const ast::List<ast::Instance> instances = instantiation.instances;
  Doc further;
  for (std::size_t i = 1; i < instances.size(); ++i) {
    const ast::Meta& previous = instances[i - 1].meta;
    append(further, gap(previous->closing_comments, None), ",", after_code(previous->trailing_comment),
           gap(instances[i].meta->leading_comments, Hard), instance(instances[i], level + 1));
  }
  return concat(head, gap(instances.front().meta->leading_comments, " "), instance(instances.front(), level),
                indent(further), semi(instantiation.before_semi));
}

Doc Fmt::instance(const ast::Instance& instance, Level level) const {
  return concat(spaced_dims(named(instance.name), instance.dims), gap(instance.before_open, " "),
                connections(instance.connections, instance.directives, instance.empty_comments, level));
}

Doc Fmt::connections(ast::List<ast::ListElem<ast::Connection>> elements, ast::List<ast::ListDirective> directives,
                     CommentSpan empty_comments, Level level) const {
  ListLayout layout = header_list(empty_comments);
  layout.force_break = layout.force_break && std::ranges::any_of(elements, [](const auto& element) {
                         return !element.value.is_positional() && !element.value.is_wildcard();
                       });
  // A connection that was commented out keeps its line.
  layout.last_comments_dangle = true;
  return aligned_list(elements, directives, connection_table(), level, layout,
                      [&](const ast::ListElem<ast::Connection>& element) { return connection_cells(element); });
}

// `.name` | `(value)`
Row Fmt::connection_cells(const ast::ListElem<ast::Connection>& element) const {
  const ast::Connection& connection = element.value;
  const ast::ConnectionComments& comments = *connection.comments;
  const bool has_cells = !connection.is_positional() && connection.value() &&
                         !connection.value()->is<ast::EmptyExpr, ast::Verbatim>() &&
                         ast::all_empty(element.meta->attributes, connection.comments->after_dot, comments.before_open,
                                        comments.after_open);
  if (!has_cells) return {.cells = {connection_bare(connection)}};
  return {
      .cells = {concat(".", named(connection.name)), named_value({}, *connection.value(), comments.before_close, Soft)},
      .starts = {source_.skip_space(connection.name.range.end)}};
}

Doc Fmt::connection_bare(const ast::Connection& connection) const {
  if (connection.is_positional()) return expr(connection.value());
  const Doc name = concat(".", tight(connection.comments->after_dot), named(connection.name));
  if (!connection.value()) return name;
  // A value that ends with an `endif would take in a `)` on its line.
  const bool ends_line = connection.value()->is<ast::Verbatim>() &&
                         source_.slice(connection.value()->range.end, connection.range.end).contains('\n');
  const ast::ConnectionComments& comments = *connection.comments;
  return concat(name, tight(comments.before_open),
                named_value(comments.after_open, *connection.value(), comments.before_close, ends_line ? Hard : Soft));
}

Doc Fmt::layout(const ast::BindDirective& bind, Level level) const {
  const Doc target = join(bind.target, ".", [&](const ast::PathSegment& segment) {
    return concat(named(segment.name), segment.index ? concat("[", compact(segment.index), "]") : None);
  });
  return concat("bind", spaced(bind.after_bind), target, bind.instances.empty() ? None : " : ",
                join_names(bind.instances), spaced(bind.before_inst), layout(bind.inst, level));
}

// ` #1`, ` #(1, 2)`
Doc Fmt::gate_delays(const ast::GateInstantiation& gate) const {
  if (gate.delays.empty()) return None;
  const Doc values = join(gate.delays, ",", [&](const ast::DelayValue& delay) {
    return concat(&delay == gate.delays.data() ? tight(delay.before) : spaced(delay.before), expr(delay.expr),
                  tight(delay.after));
  });
  return concat(spaced(gate.before_hash), "#", tight(gate.after_hash),
                gate.delays.size() > 1 ? concat("(", values, ")") : values);
}

Doc Fmt::layout(const ast::GateInstantiation& gate) const {
  Doc doc = concat(gate.keyword, drive_strength(gate.drive), gate_delays(gate));
  for (const ast::GateInstance& instance : gate.instances) {
    const ast::Meta& meta = instance.meta;
    append(doc, indent(spaced(meta->leading_comments)), named(instance.name),
           instance.name ? spaced(instance.before_open) : tight(instance.before_open), expr_list(instance.terminals));
    if (&instance == &gate.instances.back()) break;
    append(doc, inline_then(meta->closing_comments, None), ",");
    if (meta->trailing_comment) append(doc, indent(inline_then({meta->trailing_comment, 1}, None)));
  }
  return concat(doc, semi(gate.before_semi));
}

Doc Fmt::assignment(const ast::AssignPair& pair) const {
  const auto& [before, after] = *pair.eq_comments;
  const Doc value = after.empty() ? assign_rhs(expr(pair.rhs)) : indent(spaced(after), expr(pair.rhs));
  return concat(group(expr(pair.lhs), spaced(before), "=", value), inline_then(pair.meta->closing_comments, None));
}

Doc Fmt::layout(const ast::ContAssign& assign) const {
  const ast::List<ast::AssignPair> pairs = assign.assigns;
  const ast::ContAssignExtras& extras = *assign.extras;
  const Doc delay =
      extras.delay ? concat("#", tight(extras.after_hash), expr(extras.delay), spaced(extras.after_delay)) : None;
  Run run(*this);
  run.append(assignment(pairs.front()));
  for (std::size_t i = 1; i < pairs.size(); ++i) {
    const Comment* const trailing = pairs[i - 1].meta->trailing_comment;
    run.append(",", after_code(trailing), gap(pairs[i].meta->leading_comments, trailing ? Hard : Line),
               assignment(pairs[i]));
  }
  run.append(";", after_code(pairs.back().meta->trailing_comment));
  const Doc doc = run.take();
  return concat("assign", drive_strength(extras.drive), spaced(pairs.front().meta->leading_comments), delay,
                pairs.size() > 1 ? group(indent(doc)) : doc);
}

}  // namespace vlog_formatter
