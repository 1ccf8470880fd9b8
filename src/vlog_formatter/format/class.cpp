// Classes and constraints.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::layout(const ast::ClassDecl& decl, Level level) const {
  Doc head = concat(qualifier_run(decl.qualifiers), "class", spaced(decl.class_comments), word_then(decl.lifetime),
                    named(decl.name));
  if (const ast::ParamPortList* params = decl.params) {
    const auto entry_of = [&](const ast::ListElem<ast::ParamPort>& port) {
      return entry(port, param_port_plain(port.value), comma_if(port.comma()));
    };
    append(head, class_params(params->before_hash, params->after_hash,
                              list(params->params, {.dangling = params->dangling}, entry_of, params->directives)));
  }
  if (decl.extends) append(head, class_extends(*decl.extends));
  if (!decl.implements.empty())
    append(head, indent(gap(decl.before_implements, " ")), "implements ", join_names(decl.implements));
  return concat(head, semi(decl.semi_comments), body(item_seq(decl.items, level + 1), decl.end_comments), "endclass",
                label_tail(decl.end_label));
}

Doc Fmt::class_params(CommentSpan before_hash, CommentSpan after_hash, const Doc& list) const {
  return concat(before_hash.empty() ? " " : inline_then(before_hash, None), "#", tight(after_hash), list);
}

Doc Fmt::class_extends(const ast::ClassExtends& extends) const {
  const Doc head = concat(indent(gap(extends.before_keyword, " ")), "extends ", named(extends.base));
  const ast::ParamAssignments* params = extends.params;
  if (!params) return head;
  const auto entry_of = [&](const ast::ListElem<ast::Connection>& param) {
    return entry(param, connection_bare(param.value), comma_if(param.comma()));
  };
  return concat(head, class_params(params->before_hash, params->after_hash,
                                   list(params->connections, {.dangling = params->empty_comments}, entry_of,
                                        params->directives)));
}

Doc Fmt::layout(const ast::ConstraintDecl& decl) const {
  const Doc head = concat(qualifier_run(decl.qualifiers), "constraint", spaced(decl.keyword_comments),
                          scope_prefix(decl.scope), named(decl.name));
  if (!decl.body) return concat(head, closing_semi(decl.name_comments));
  const bool ends_with_space = decl.name.text.starts_with('\\') && decl.name_comments.empty();
  return concat(head, ends_with_space ? None : spaced(decl.name_comments), constraint_block(*decl.body),
                decl.has_semi ? closing_semi(decl.semi_comments) : None);
}

Doc Fmt::constraint_items(const ast::ConstraintSet& set) const {
  return sequence(set.items, [&](const ast::ConstraintItem& item) { return constraint_item(item); });
}

Doc Fmt::constraint_block(const ast::ConstraintSet& set) const {
  if (ast::all_empty(set.items, set.end_comments)) return "{}";
  return concat("{", body(constraint_items(set), set.end_comments), "}");
}

// A block that was written on one line stays there however long it is: broken, it would be read as the other form.
Doc Fmt::with_constraint_block(const ast::ConstraintSet& set) const {
  if (set.items.empty()) return constraint_block(set);
  const Doc items = constraint_items(set);
  if (!items.contains_hard_line() && set.end_comments.empty() && !set.range.slice(source_.text()).contains('\n')) {
    return flat("{", items, "}");
  }
  return concat("{", body(items, set.end_comments), "}");
}

Doc Fmt::constraint_item(const ast::ConstraintItem& item) const {
  return item.visit([&](const auto& node) {
    if constexpr (requires { phrase(node); }) {
      return concat(phrase(node), closing_semi(item.semi_comments));
    } else {
      return layout(node);
    }
  });
}

Doc Fmt::constraint_set_as_body(const Doc& head, CommentSpan comments, const ast::ConstraintSet& set) const {
  if (set.braced) return concat(head, spaced(comments), constraint_block(set));
  return group(head, indent(inline_then(comments, Line), constraint_items(set)));
}

Doc Fmt::layout(const ast::ConstraintImplies& implies) const {
  const auto& [before, after] = *implies.arrow_comments;
  return constraint_set_as_body(concat(expr(implies.cond), spaced(before), "->"), after, implies.body);
}

Doc Fmt::layout(const ast::ConstraintIf& branch) const {
  const ast::ParenComments& comments = *branch.paren_comments;
  const Doc head =
      concat("if", spaced(comments.before_open), parens(expr(branch.cond), comments.after_open, comments.before_close));
  const Doc then = constraint_set_as_body(head, comments.after_close, branch.then_set);
  if (!branch.else_set) return then;

  const ast::ConstraintSet& other = *branch.else_set;
  const bool chained = !other.braced && other.items.size() == 1 && other.items.front().is<ast::ConstraintIf>();
  return concat(then, branch.then_set.braced ? " " : Hard,
                join(branch.else_comments, None, [&](const Comment& comment) { return concat(raw(comment), Hard); }),
                chained ? concat("else", spaced(branch.else_body_comments), constraint_items(other))
                        : constraint_set_as_body("else", branch.else_body_comments, other));
}

Doc Fmt::layout(const ast::ConstraintForeach& loop) const {
  const ast::ParenComments& comments = *loop.paren_comments;
  return constraint_set_as_body(concat("foreach", spaced(comments.before_open), "(", tight(comments.after_open),
                                       foreach_vars(loop.target), tight(comments.before_close), ")"),
                                comments.after_close, loop.body);
}

Doc Fmt::phrase(const ast::ConstraintExpr& constraint) const {
  return concat(constraint.soft ? concat("soft", spaced(constraint.soft_comments)) : None, expr(constraint.expr));
}

Doc Fmt::phrase(const ast::SolveBefore& order) const {
  return concat("solve ", plain_list(order.solve), spaced(order.before_comments), "before ", plain_list(order.before));
}

Doc Fmt::phrase(const ast::ConstraintUnique& unique) const {
  return concat("unique", spaced(unique.unique_comments), braced(unique.values));
}

Doc Fmt::phrase(const ast::DisableSoft& disable) const {
  return infix("disable", "soft", *disable.disable_comments, expr(disable.target));
}

}  // namespace vlog_formatter
