// The `randsequence` statement.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::layout(const ast::RandSequence& grammar) const {
  const ast::ParenComments& comments = *grammar.paren_comments;
  const Doc productions = sequence(grammar.productions, [&](const ast::Production& next) { return production(next); });
  return concat("randsequence", gap(comments.before_open, " "), "(", gap(comments.after_open, None),
                named(grammar.main), gap(comments.before_close, None), ")",
                nest(grammar.productions, productions, grammar.before_end), "endsequence");
}

// One that does not fit has each later rule on a line of its own, starting with `|`.
Doc Fmt::production(const ast::Production& production) const {
  const Doc rules = join(production.rules, None, [&](const ast::Alternative& next) {
    return concat(&next == production.rules.data() ? None : concat(gap(next.before_bar, Line), "|"), rule(next));
  });
  return concat(group(production.return_type ? type_then(*production.return_type) : None, named(production.name),
                      tf_args(production.ports), gap(production.before_colon, " "), ":", indent(rules)),
                semi(production.before_semi));
}

Doc Fmt::rule(const ast::Alternative& rule) const {
  const Doc items =
      concat(gap(rule.leading, " "), join(rule.items, " ", [&](const ast::ProdItem& item) { return prod_item(item); }));
  const ast::Weight* weight = rule.weight;
  if (!weight) return items;
  return concat(items, gap(rule.before_weight, " "), ":=", gap(weight->after_assign, " "), expr(weight->value),
                weight->code ? concat(" ", layout(*weight->code)) : None);
}

Doc Fmt::prod_item(const ast::ProdItem& item) const {
  return item.visit([&](const auto& node) { return layout(node); });
}

Doc Fmt::layout(const ast::CodeBlock& block) const {
  if (ast::all_empty(block.stmts, block.before_close)) return "{}";
  if (block.stmts.size() == 1 && block.before_close.empty()) {
    const ast::Stmt& only = block.stmts.front();
    const bool bare =
        ast::all_empty(only.meta->leading_comments, only.meta->attributes) && !only.meta->trailing_comment;
    if (bare && is_simple(only) && !only.is<ast::MacroCall>())
      return group("{", indent(Line, stmt_kind(only)), Line, "}");
  }
  return concat("{", nest(block.stmts, stmt_seq(block.stmts), block.before_close), "}");
}

Doc Fmt::layout(const ast::ProdCall& call) const {
  return concat(named(call.name), gap(call.before_args, None), call.has_parens ? expr_list(call.args) : None);
}

Doc Fmt::layout(const ast::ProdIf& branch) const {
  const Doc then =
      concat("if", gap(branch.before_open, " "), "(", expr(branch.cond), ") ", prod_item(*branch.then_item));
  if (!branch.else_item) return then;
  return concat(then, gap(branch.before_else, " "), "else", gap(branch.after_else, " "), prod_item(*branch.else_item));
}

Doc Fmt::layout(const ast::ProdRepeat& loop) const {
  return concat("repeat", gap(loop.before_open, " "), "(", expr(loop.count), ") ", prod_item(*loop.item));
}

Doc Fmt::layout(const ast::ProdCase& selection) const {
  const Doc arms = sequence(selection.arms, [&](const ast::ProdCaseItem& arm) {
    return concat(case_labels(arm.labels, arm.before_colon, arm.range), gap(arm.after_colon, " "), prod_item(*arm.item),
                  semi(arm.before_semi));
  });
  return concat("case", gap(selection.before_open, " "), "(", expr(selection.subject), ")",
                nest(selection.arms, arms, selection.before_end), "endcase");
}

Doc Fmt::layout(const ast::RandJoin& rand_join) const {
  return concat("rand", gap(rand_join.after_rand, " "), "join",
                rand_join.join_expr ? concat(" (", expr(rand_join.join_expr), ")") : None,
                join(rand_join.items, None, [&](const ast::ProdItem& item) { return concat(" ", prod_item(item)); }));
}

}  // namespace vlog_formatter
