// Generate constructs.
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

Doc Fmt::begin_block(const ast::GenBlock& block, Level level) const {
  return concat("begin", label_tail(block.label), nest(block.items, item_seq(block.items, level + 1), block.before_end),
                "end", label_tail(block.end_label));
}

// What follows the head of a branch, a loop or a case item.
Doc Fmt::gen_block(const ast::GenBlock& block, Level level, Placement begin) const {
  if (!block.has_begin) return group(indent(Line, item_seq(block.items, level + 1)));
  return concat(gap(block.before_begin, begin == Placement::SameLine ? " " : Hard), begin_block(block, level));
}

Doc Fmt::layout(const ast::GenerateRegion& region, Level level) const {
  return concat("generate", body(item_seq(region.items, level + 1), region.before_end), "endgenerate");
}

Doc Fmt::layout(const ast::GenBlock& block, Level level) const {
  return concat(inline_then(block.before_begin, None), begin_block(block, level));
}

Doc Fmt::layout(const ast::GenIf& first, Level level) const {
  Doc doc;
  for (const ast::GenIf* branch = &first;; branch = branch->else_if) {
    const ast::GenBlock& then = branch->then_block;
    append(doc, "if", guard(*branch->cond, *branch->paren_comments), gen_block(then, level, style_.begin),
           after_code(branch->else_trailing));
    if (!branch->else_if && !branch->else_block) return doc;
    const bool joined = then.has_begin && !branch->else_trailing && joins(then.end_label);
    append(doc, before_else(joined, branch->else_directives, branch->before_else), "else");
    if (branch->else_block) return concat(doc, gen_block(*branch->else_block, level, style_.begin));
    append(doc, gap(branch->before_else_if, " "));
  }
}

Doc Fmt::layout(const ast::GenFor& loop, Level level) const {
  const ast::ForComments& comments = *loop.comments;
  return concat(for_open(comments), word_then(loop.genvar ? Kw::Genvar : Kw::None, loop.after_genvar),
                simple_assign(loop.init), tight(comments.before_first_semi), ";", spaced(comments.after_first_semi),
                expr(loop.cond), tight(comments.before_second_semi), ";", spaced(comments.after_second_semi),
                for_step(loop.step), tight(comments.before_close), ")", gen_block(loop.body, level, style_.begin));
}

Doc Fmt::layout(const ast::GenCase& selection, Level level) const {
  const Doc items = sequence(selection.items, [&](const ast::GenCaseItem& item) {
    return concat(case_labels(item.labels, item.before_colon, item.range),
                  gen_block(item.body, level + 1, Placement::SameLine));
  });
  return concat("case", guard(*selection.selector, *selection.paren_comments), body(items, selection.before_endcase),
                "endcase");
}

}  // namespace vlog_formatter
