// Expressions. Parentheses are never added or removed.
#include "base/ascii.hpp"
#include "base/overloaded.hpp"
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

// Operators of one precedence break as one chain.
int binary_prec(Sym op) {
  using enum Sym;
  // clang-format off
  switch (op) {
    case StarStar: return 11;
    case Star: case Slash: case Percent: return 10;
    case Plus: case Minus: return 9;
    case Shl: case Shr: case AShl: case AShr: return 8;
    case Less: case LessEq: case Greater: case GreaterEq: return 7;
    case EqEq: case BangEq: case EqEqEq: case BangEqEq: case EqEqQuestion: case BangEqQuestion: return 6;
    case Amp: return 5;
    case Caret: case CaretTilde: case TildeCaret: return 4;
    case Pipe: return 3;
    case AmpAmp: return 2;
    case PipePipe: return 1;
    default: return 0;
  }
  // clang-format on
}

bool is_arithmetic(Sym op) { return binary_prec(op) >= binary_prec(Sym::Shl); }

}  // namespace

Doc Fmt::expr(const ast::Expr& expr) const {
  return expr.visit(base::Overloaded{
      [](const ast::Verbatim& verbatim) { return Doc::verbatim(verbatim.text.text); },
      [](const ast::ErrorText& error) { return Doc::verbatim(error.text.text); },
      [&](const auto& node) { return layout(node); },
  });
}

// Inside brackets nothing wraps, and arithmetic is tight: `a[W-1:0]`, but `a[i == j]`.
Doc Fmt::compact(const ast::Expr* expr) const {
  if (!expr) return None;
  if (const auto* binary = expr->get_if<ast::Binary>()) {
    if (is_arithmetic(binary->op) && binary->comments.empty())
      return concat(compact(binary->lhs), binary->op, compact(binary->rhs));
    return infix(compact(binary->lhs), binary->op, *binary->comments, compact(binary->rhs));
  }
  if (const auto* unary = expr->get_if<ast::Unary>(); unary && unary->op_comments.empty()) {
    return concat(unary->op, compact(unary->operand));
  }
  if (const auto* choice = expr->get_if<ast::Conditional>(); choice && choice->comments.empty()) {
    return concat(compact(choice->cond), " ? ", compact(choice->then_expr), " : ", compact(choice->else_expr));
  }
  if (const auto* paren = expr->get_if<ast::Paren>();
      paren && ast::all_empty(paren->open_comments, paren->close_comments)) {
    return concat("(", compact(paren->inner), ")");
  }
  return this->expr(*expr);
}

// The comments before the `[` are the caller's.
Doc Fmt::bracket_slots(const ast::SegmentComments& comments, const Doc& first, const Doc& separator,
                       const Doc& second) const {
  if (comments.empty()) return concat("[", first, separator, second, "]");
  return concat("[", tight(comments.after_open), first, tight(comments.before_sep), separator,
                tight(comments.after_sep), second, tight(comments.before_close), "]");
}

Doc Fmt::chain_segment(const ast::Expr& base, const Doc& separator, const ast::Name& name,
                       const ast::LabelComments& comments) const {
  return concat(expr(base), tight(comments.before), separator, tight(comments.after), named(name));
}

// An operator that offers no place to break.
Doc Fmt::infix(const Doc& lhs, const Doc& op, const ast::LabelComments& comments, const Doc& rhs) const {
  return concat(lhs, spaced(comments.before), op, spaced(comments.after), rhs);
}

// The `(value)` of `.name(value)`, in a call or a connection.
Doc Fmt::named_value(CommentSpan after_open, const ast::Expr& value, CommentSpan before_close,
                     const Doc& last_break) const {
  if (const auto* empty = value.get_if<ast::EmptyExpr>()) {
    const Doc comments = join(empty->comments, None, [&](const Comment& comment) {
      return concat(raw(comment), ends_its_line(comment.text)           ? Hard
                                  : &comment == &empty->comments.back() ? None
                                                                        : " ");
    });
    return concat("(", tight(after_open), comments, ")");
  }
  const bool line_ended = !before_close.empty() && ends_its_line(before_close.back().text);
  return concat("(", tight(after_open),
                group(indent(Soft, expr(value), inline_comments(before_close)), line_ended ? Hard : last_break), ")");
}

// `array[i, , k]`
Doc Fmt::foreach_vars(const ast::ForeachTarget& target) const {
  const Doc vars = join(target.vars, ",", [&](const ast::ForeachVar& var) {
    const bool first = &var == target.vars.data();
    return concat(first ? tight(var.comments_before) : spaced(var.comments_before), named(var.name),
                  tight(var.comments_after));
  });
  return concat(expr(target.array), tight(target.bracket_comments->before_open),
                bracket_slots(*target.bracket_comments, vars));
}

Doc Fmt::layout(const ast::Unary& unary) const {
  return concat(unary.op, tight(unary.op_comments), expr(unary.operand));
}

// The chain is taken apart from its end, in a loop: it may have a thousand links.
Doc Fmt::layout(const ast::Binary& binary) const {
  Doc links;
  for (const ast::Binary* link = &binary;;) {
    const auto& [before, after] = *link->comments;
    if (link->comments.empty()) {
      links = concat(" ", link->op, Line, expr(link->rhs), links);
    } else {
      links =
          concat(inline_comments(before), before.empty() ? " " : Hard, link->op, spaced(after), expr(link->rhs), links);
    }
    const auto* earlier = link->lhs->get_if<ast::Binary>();
    if (!earlier || binary_prec(earlier->op) != binary_prec(binary.op)) return group(expr(link->lhs), indent(links));
    link = earlier;
  }
}

Doc Fmt::layout(const ast::Conditional& conditional) const {
  const auto& [before_question, after_question, before_colon, after_colon] = *conditional.comments;
  return group(expr(conditional.cond),
               indent(inline_then(before_question, Line), "?", spaced(after_question), expr(conditional.then_expr),
                      inline_then(before_colon, Line), ":", spaced(after_colon), expr(conditional.else_expr)));
}

Doc Fmt::layout(const ast::Call& call) const {
  // A macro that a space follows takes no arguments, so that space must stay.
  const auto name = call.callee->get_if<ast::Ident>();
  const bool bare_macro = name && name->name.starts_with('`') && base::is_space(source_.text()[call.callee->range.end]);
  return concat(expr(call.callee), bare_macro ? spaced(call.comments->before) : tight(call.comments->before),
                expr_list(call.args, {.dangling = call.comments->after}));
}

Doc Fmt::layout(const ast::New& copy) const { return concat("new ", expr(copy.operand)); }

Doc Fmt::layout(const ast::Index& index) const {
  return concat(expr(index.base), tight(index.comments->before_open),
                bracket_slots(*index.comments, compact(index.index)));
}

Doc Fmt::layout(const ast::PartSelect& select) const {
  return concat(expr(select.base), tight(select.comments->before_open),
                bracket_slots(*select.comments, compact(select.left), select.op, compact(select.right)));
}

Doc Fmt::layout(const ast::Member& member) const {
  return chain_segment(*member.base, ".", member.name, *member.comments);
}

Doc Fmt::layout(const ast::Scoped& scoped) const {
  return chain_segment(*scoped.base, "::", scoped.name, *scoped.comments);
}

Doc Fmt::layout(const ast::Specialize& specialize) const {
  return concat(expr(specialize.base), Doc::text(specialize.params.text));
}

Doc Fmt::layout(const ast::Concat& concatenation) const { return braced(concatenation.items); }

Doc Fmt::layout(const ast::Replicate& replicate) const {
  return concat("{", tight(replicate.before_count), expr(replicate.count), braced(replicate.items), "}");
}

Doc Fmt::layout(const ast::Stream& stream) const {
  const ast::StreamComments& comments = *stream.comments;
  return concat("{", tight(comments.before_op), stream.op, expr(stream.slice), tight(comments.before_open),
                braced(stream.items), tight(comments.before_close), "}");
}

Doc Fmt::layout(const ast::StreamWith& element) const {
  const ast::StreamRange& range = element.range;
  return infix(expr(element.operand), "with", *range.with_comments,
               bracket_slots(*range.comments, compact(range.lo), range.op, compact(range.hi)));
}

Doc Fmt::layout(const ast::Paren& paren) const {
  return parens(expr(paren.inner), paren.open_comments, paren.close_comments);
}

Doc Fmt::layout(const ast::Cast& cast) const {
  const auto& [before_tick, before_open, after_open, before_close] = *cast.comments;
  if (cast.braced) return concat(expr(cast.target), tight(before_tick), tight(before_open), expr(cast.operand));
  return concat(expr(cast.target), tight(before_tick), "'", tight(before_open), "(", tight(after_open),
                expr(cast.operand), tight(before_close), ")");
}

Doc Fmt::layout(const ast::Pattern& pattern) const {
  return list(pattern.items, {.open = "'{", .close = "}"}, [&](const ast::PatternItem& item) {
    return entry(item.meta, item.key ? concat(expr(item.key), ": ", expr(item.value)) : expr(item.value));
  });
}

Doc Fmt::layout(const ast::PatternReplicate& replicate) const {
  return concat("'{", tight(replicate.before_count), expr(replicate.count), braced(replicate.items), "}");
}

Doc Fmt::layout(const ast::Postfix& postfix) const {
  return concat(expr(postfix.operand), tight(postfix.op_comments), postfix.op);
}

Doc Fmt::layout(const ast::Inside& inside) const {
  return infix(expr(inside.lhs), "inside", *inside.comments, braced(inside.items));
}

Doc Fmt::layout(const ast::InsideMacro& inside) const {
  return infix(expr(inside.lhs), "inside", *inside.comments, named(inside.macro));
}

Doc Fmt::layout(const ast::WithExpr& with) const {
  return infix(expr(with.base), "with", *with.comments, expr(with.expr));
}

Doc Fmt::layout(const ast::WithConstraints& with) const {
  const auto* set = with.body.get_if<ast::ConstraintSet>();
  return infix(expr(with.base), "with", *with.comments,
               set ? with_constraint_block(*set) : Doc::verbatim(with.body.as<ast::Verbatim>().text.text));
}

Doc Fmt::layout(const ast::Dist& dist) const {
  const Doc items = list(dist.items, {.open = "{", .close = "}"}, [&](const ast::DistItem& item) {
    if (!item.weight) return entry(item.meta, expr(item.value));
    return entry(item.meta,
                 infix(expr(item.value), Doc::ascii(item.weight_op), *item.weight_comments, expr(item.weight)));
  });
  return infix(expr(dist.lhs), "dist", *dist.comments, items);
}

Doc Fmt::layout(const ast::NamedArg& arg) const {
  const auto& [after_dot, before_open, after_open, before_close] = *arg.comments;
  return concat(".", tight(after_dot), named(arg.name), tight(before_open),
                named_value(after_open, *arg.value, before_close, Soft));
}

Doc Fmt::layout(const ast::ValueRange& range) const {
  return concat(tight(range.comments->before_open),
                bracket_slots(*range.comments, expr(range.lo), ":", expr(range.hi)));
}

Doc Fmt::layout(const ast::MinTypMax& triple) const {
  const auto& [first, second, third, fourth] = *triple.comments;
  return concat(expr(triple.min), tight(first), ":", tight(second), expr(triple.typ), tight(third), ":", tight(fourth),
                expr(triple.max));
}

}  // namespace vlog_formatter
