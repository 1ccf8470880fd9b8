// Assertions, properties and sequences.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::layout(const ast::AssertionDecl& assertion) const {
  const ast::ParenComments& comments = *assertion.paren_comments;
  const Doc kind =
      concat(gap(assertion.kind_comments, assertion.kind_keyword == Kw::None ? None : " "), assertion.kind_keyword);
  return actions(
      concat(label_head(assertion.label), Doc::ascii(assertion.keyword), kind, gap(comments.before_open, " "),
             wrap(comments.after_open, layout(assertion.spec), comments.before_close)),
      assertion.action, assertion.action.semi_comments);
}

Doc Fmt::layout(const ast::ImmediateAssert& assertion, CommentSpan semi_comments) const {
  return actions(
      concat(assertion.keyword, cond(*assertion.cond, *assertion.paren_comments)),
      {.pass_stmt = assertion.pass_stmt, .else_before = assertion.else_before, .else_stmt = assertion.else_stmt},
      semi_comments);
}

Doc Fmt::actions(const Doc& head, const ast::ActionBlock& action, CommentSpan semi_comments) const {
  if (!action.else_stmt)
    return action.pass_stmt ? body_after(head, *action.pass_stmt) : concat(head, semi(semi_comments));
  const Doc otherwise = else_body(action.else_after, *action.else_stmt);
  if (action.pass_stmt) {
    return concat(body_after(head, *action.pass_stmt), before_else(joins(*action.pass_stmt), {}, action.else_before),
                  otherwise);
  }
  const ast::Stmt& stmt = *action.else_stmt;
  if (stmt.is<ast::Block, ast::Fork>())
    return concat(head, before_else(joins(ast::Label()), {}, action.else_before), otherwise);
  // A simple action stays beside its `else`; when it is long, its own brackets break.
  const bool beside =
      is_simple(stmt) && ast::all_empty(action.else_after, stmt.meta->leading_comments, stmt.meta->attributes);
  return concat(head,
                group(indent(gap(action.else_before, Line), beside ? concat("else ", bare_stmt(stmt)) : otherwise)));
}

Doc Fmt::disable_iff(const ast::DisableIff& clause) const {
  return concat("disable", gap(clause.after_disable, " "), "iff", gap(clause.after_iff, " "),
                clause.parens ? parens(expr(clause.cond), clause.after_open, clause.before_close) : expr(clause.cond));
}

Doc Fmt::layout(const ast::DisableIff& clause) const {
  return concat("default", spaced(clause.before_disable), disable_iff(clause), closing_semi(clause.before_semi));
}

Doc Fmt::layout(const ast::PropSeqDecl& decl) const {
  const Doc locals = sequence(decl.locals, [&](const ast::Item& local) { return item_kind(local, 0); });
  const Doc inside =
      concat(locals, Hard, layout(decl.spec), decl.body_semi ? closing_semi(decl.body_semi_comments) : None);
  return concat(word_then(decl.keyword, decl.name_comments), named(decl.name), tight(decl.ports_comments),
                tf_args(decl.ports), closing_semi(decl.header_semi_comments), body(inside, decl.end_comments),
                decl.keyword == Kw::Sequence ? Kw::Endsequence : Kw::Endproperty, label_tail(decl.end_label));
}

Doc Fmt::layout(const ast::PropSpec& spec) const {
  Doc head = spec.clock ? sens_list(*spec.clock) : None;
  if (spec.disable)
    append(head, gap(spec.disable->before_disable, head.empty() ? None : " "), disable_iff(*spec.disable));
  return concat(leading_comments(spec.leading),
                group(head, gap(spec.before_prop, head.empty() ? None : Line), prop(*spec.prop)));
}

Doc Fmt::prop(const ast::Prop& prop) const {
  return prop.visit([&](const auto& node) { return layout(node); });
}

// `##1`, `##[0:$]`
Doc Fmt::cycle_delay(const ast::CycleDelay& delay) const {
  return concat("##", gap(delay.after_hashes, None), delay.bounds ? sva_bracket(*delay.bounds) : compact(delay.count));
}

Doc Fmt::sva_bracket(const ast::SvaRange& range, const Doc& op) const {
  const Doc hi =
      range.hi ? concat(gap(range.before_colon, None), ":", gap(range.after_colon, None), compact(range.hi)) : None;
  return concat("[", gap(range.after_open, None), op, range.shorthand, compact(range.lo), hi,
                gap(range.before_close, None), "]");
}

// `, v = data`
Doc Fmt::match_item(const ast::MatchItem& item) const {
  const Doc comma = concat(gap(item.before_comma, None), ",", gap(item.meta->leading_comments, Line));
  const auto* assign = item.step.get_if<ast::SimpleAssign>();
  if (!assign) return concat(comma, for_step(item.step));
  const auto& [before, after] = *assign->op_comments;
  return concat(comma, expr(assign->lhs), gap(before, " "), assign->op, gap(after, " "), expr(assign->rhs));
}

Doc Fmt::layout(const ast::ParenProp& paren) const {
  const Doc items = join(paren.match_items, None, [&](const ast::MatchItem& item) { return match_item(item); });
  return wrap(paren.after_open, concat(prop(*paren.inner), items), paren.before_close);
}

// One chain for each operator. It breaks after a word or an arrow, but before a delay.
Doc Fmt::layout(const ast::PropBinary& binary) const {
  Doc links;
  for (const ast::PropBinary* link = &binary;;) {
    const auto& [before, after] = *link->op_comments;
    const Doc op = link->delay ? concat(gap(before, Line), cycle_delay(*link->delay), gap(after, " "))
                               : concat(gap(before, " "), Doc::ascii(link->op), gap(after, Line));
    links = concat(op, prop(*link->rhs), links);
    const auto* earlier = link->lhs->get_if<ast::PropBinary>();
    if (!earlier || earlier->op != binary.op) return group(prop(*link->lhs), indent(links));
    link = earlier;
  }
}

Doc Fmt::layout(const ast::PropUnary& unary) const {
  return concat(Doc::ascii(unary.op), gap(unary.after_op, " "),
                unary.bounds ? concat(sva_bracket(*unary.bounds), gap(unary.after_bounds, " ")) : None,
                prop(*unary.operand));
}

Doc Fmt::layout(const ast::PropCall& call) const {
  return concat(Doc::ascii(call.name), gap(call.before_open, None), layout(call.argument));
}

Doc Fmt::layout(const ast::PropAbort& abort) const {
  return group(Doc::ascii(abort.keyword), guard(*abort.cond, *abort.paren_comments),
               indent(gap(abort.paren_comments->after_close, Line), prop(*abort.body)));
}

Doc Fmt::layout(const ast::PropDelay& delay) const {
  return concat(cycle_delay(delay.delay), gap(delay.after_delay, " "), prop(*delay.body));
}

Doc Fmt::layout(const ast::SvaRepeat& repeat) const {
  return concat(prop(*repeat.operand), gap(repeat.before_open, None),
                sva_bracket(repeat.bounds, concat(repeat.op, gap(repeat.after_op, None))));
}

Doc Fmt::layout(const ast::PropIf& branch) const {
  const Doc then = concat("if", guard(*branch.cond, *branch.paren_comments),
                          indent(gap(branch.paren_comments->after_close, Line), prop(*branch.then_prop)));
  if (!branch.else_prop) return group(then);
  const bool chained = branch.else_prop->is<ast::PropIf>() && branch.after_else.empty();
  const Doc other = prop(*branch.else_prop);
  return group(then, gap(branch.before_else, Line), "else",
               chained ? concat(" ", other) : indent(gap(branch.after_else, Line), other));
}

// The comment after the `;` of an arm is a leading comment of the next.
Doc Fmt::layout(const ast::PropCase& selection) const {
  const Doc arms = join(selection.items, None, [&](const ast::PropCaseItem& arm) {
    const bool first = &arm == selection.items.data();
    return concat(gap(arm.meta->leading_comments, first ? Hard : separator(arm.meta)),
                  group(case_labels(arm.labels, arm.before_colon, arm.range),
                        indent(gap(arm.after_colon, Line), prop(*arm.body))),
                  semi(arm.before_semi), trailing(*arm.meta));
  });
  return concat("case", guard(*selection.subject, *selection.paren_comments),
                indent(gap(selection.paren_comments->after_close, None), arms, gap(selection.before_endcase, None)),
                Hard, "endcase");
}

}  // namespace vlog_formatter
