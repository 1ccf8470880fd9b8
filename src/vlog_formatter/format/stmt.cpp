// The dispatch on the kinds of statements; loops, assignments, jumps and timing controls.
#include "base/overloaded.hpp"
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::stmt_kind(const ast::Stmt& stmt) const {
  return stmt.visit([&](const auto& node) {
    if constexpr (requires { phrase(node); }) {
      return concat(phrase(node), semi(stmt.semi_comments));
    } else if constexpr (requires { declaration(node); }) {
      return concat(declaration(node), semi(stmt.semi_comments));
    } else if constexpr (requires { layout(node, CommentSpan()); }) {
      return layout(node, stmt.semi_comments);
    } else {
      return layout(node);
    }
  });
}

Doc Fmt::for_open(const ast::ForComments& comments) const {
  return concat("for", spaced(comments.before_open), "(", tight(comments.after_open));
}

Doc Fmt::simple_assign(const ast::SimpleAssign& assign) const {
  return infix(expr(assign.lhs), assign.op, *assign.op_comments, expr(assign.rhs));
}

Doc Fmt::for_step(const ast::ForStep& step) const {
  const auto* assign = step.get_if<ast::SimpleAssign>();
  return assign ? simple_assign(*assign) : expr(step.as<ast::Expr>());
}

// A header that does not fit breaks after both semicolons.
Doc Fmt::layout(const ast::For& loop) const {
  const ast::ForComments& comments = *loop.comments;
  const Doc inits = join(loop.inits, ", ", [&](const ast::ForInit& init) {
    const Doc type = init.decl_type ? data_type(*init.decl_type) : None;
    return concat(type, gap(init.comments, type.empty() ? None : " "), simple_assign(init.assign));
  });
  const auto after_semi = [&](CommentSpan before, CommentSpan after, const Doc& part) {
    return concat(gap(before, None), ";", gap(after, part.empty() ? None : Line), part);
  };
  const Doc steps = join(loop.steps, ", ", [&](const ast::ForStep& step) { return for_step(step); });
  const Doc inside = indent(inits, after_semi(comments.before_first_semi, comments.after_first_semi, expr(loop.cond)),
                            after_semi(comments.before_second_semi, comments.after_second_semi, steps),
                            gap(comments.before_close, None));
  return body_after(group(for_open(comments), indent(inside), ")"), *loop.body);
}

Doc Fmt::layout(const ast::While& loop) const {
  return body_after(concat("while", cond(*loop.cond, *loop.paren_comments)), *loop.body);
}

Doc Fmt::layout(const ast::Repeat& loop) const {
  return body_after(concat("repeat", cond(*loop.count, *loop.paren_comments)), *loop.body);
}

Doc Fmt::layout(const ast::Forever& loop) const { return body_after("forever", *loop.body); }

Doc Fmt::layout(const ast::Foreach& loop) const {
  const ast::ParenComments& comments = *loop.paren_comments;
  return body_after(concat("foreach", gap(comments.before_open, " "), "(", gap(comments.after_open, None),
                           foreach_vars(loop.target), gap(comments.before_close, None), ")"),
                    *loop.body);
}

Doc Fmt::phrase(const ast::DoWhile& loop) const {
  return concat(body_after("do", *loop.body), joins(*loop.body) ? " " : Hard, "while",
                cond(*loop.cond, *loop.paren_comments));
}

Doc Fmt::layout(const ast::Labeled& labeled) const {
  const ast::Meta& meta = labeled.stmt->meta;
  const Doc between = meta->attributes.empty()
                          ? gap(meta->leading_comments, meta->leading_comments.empty() ? " " : Hard)
                          : concat(" ", leading_from(*meta));
  return concat(named(labeled.label), ":", between, bare_stmt(*labeled.stmt));
}

Doc Fmt::layout(const ast::Timed& timed, CommentSpan semi_comments) const {
  const Doc head = timing(timed.control);
  return timed.body ? body_after(head, *timed.body) : concat(head, semi(semi_comments));
}

Doc Fmt::layout(const ast::Wait& wait, CommentSpan semi_comments) const {
  const Doc head = concat("wait", cond(*wait.cond, *wait.paren_comments));
  return wait.body ? body_after(head, *wait.body) : concat(head, semi(semi_comments));
}

Doc Fmt::phrase(const ast::Assign& assign) const {
  if (!assign.timing) return group(expr(assign.lhs), eq(assign.op, *assign.op_comments, expr(assign.rhs)));
  const auto& [before, after] = *assign.op_comments;
  return group(expr(assign.lhs), indent(gap(before, " "), assign.op, gap(after, " ")), timing(*assign.timing),
               assign_rhs(expr(assign.rhs)));
}

Doc Fmt::phrase(const ast::ProcAssign& assign) const {
  return group(assign.keyword, " ", expr(assign.lhs), assign.rhs ? eq("=", {}, expr(assign.rhs)) : None);
}

Doc Fmt::phrase(const ast::EventTrigger& trigger) const {
  return concat(trigger.op, gap(trigger.after_op, " "),
                trigger.timing ? concat(timing(*trigger.timing), gap(trigger.after_timing, " ")) : None,
                expr(trigger.target));
}

Doc Fmt::phrase(const ast::Return& jump) const {
  return concat("return", gap(jump.comments, jump.value ? " " : None), expr(jump.value));
}

Doc Fmt::phrase(const ast::Disable& disable) const { return concat("disable ", named(disable.target)); }

Doc Fmt::timing(const ast::TimingControl& control) const {
  const auto* delay = control.get_if<ast::DelayControl>();
  return delay ? concat("#", gap(delay->comments, None), expr(delay->value)) : sens_list(control.as<ast::SensList>());
}

Doc Fmt::sens_list(const ast::SensList& list) const {
  return list.visit(base::Overloaded{
      [&](const ast::SensStar& star) {
        // One text, or the printer would take `(*` for the start of an attribute and put a space in.
        if (ast::all_empty(star.before_star, star.after_star)) return star.parens ? Doc("@(*)") : Doc("@*");
        const Doc inside = concat(gap(star.before_star, None), "*", gap(star.after_star, None));
        return star.parens ? concat("@(", inside, ")") : concat("@", inside);
      },
      [&](const ast::SensBare& bare) { return concat("@", gap(bare.after_at, None), expr(bare.expr)); },
      [&](const ast::SensItems& events) {
        return concat("@", gap(events.after_at, None), group("(", indent(indent(sens_items(events.items))), ")"));
      },
  });
}

Doc Fmt::sens_items(ast::List<ast::SensItem> items) const {
  Run doc(*this);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ast::SensItem& item = items[i];
    const ast::SensSeparator next = i + 1 < items.size() ? items[i + 1].separator : ast::SensSeparator::None;
    doc.append(gap(item.meta->leading_comments, i > 0 ? Line : None), item.edge,
               gap(item.after_edge, item.edge == Kw::None ? None : " "), expr(item.expr), item.iff ? " iff " : None,
               expr(item.iff));
    if (next == ast::SensSeparator::Or) {
      doc.append(gap(item.meta->closing_comments, " "), "or");
    } else {
      doc.append(gap(item.meta->closing_comments, None), next == ast::SensSeparator::Comma ? "," : None);
    }
  }
  return doc.take();
}

}  // namespace vlog_formatter
