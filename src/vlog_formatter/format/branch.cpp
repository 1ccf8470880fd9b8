// Blocks, the bodies that follow a head, `if` and `case`.
#include <memory>

#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {

bool is_simple(const ast::Stmt& stmt) {
  if (const auto* wait = stmt.get_if<ast::Wait>()) return !wait->body;
  return stmt.is<ast::Assign, ast::ProcAssign, ast::ExprStmt, ast::EventTrigger, ast::Return, ast::Break, ast::Continue,
                 ast::Disable, ast::WaitFork, ast::MacroCall, ast::Empty>();
}

Doc Fmt::block_doc(Kw opener, const ast::Block& block, Kw closer) const {
  return concat(opener, label_tail(block.label), nest(block.stmts, stmt_seq(block.stmts), block.end_comments), closer,
                label_tail(block.end_label));
}

// `comments` stand between the head and the statement.
Doc Fmt::body_after(const Doc& head, CommentSpan comments, const ast::Stmt& stmt, Placement begin) const {
  if (!stmt.meta->attributes.empty()) {
    return concat(head, indent(Hard, leading_comments(comments, stmt.meta->attributes), bare_stmt(stmt)));
  }
  if (stmt.is<ast::Block, ast::Fork>()) {
    return concat(head, gap(comments, begin == Placement::SameLine ? " " : Hard), bare_stmt(stmt));
  }
  if (const auto* timed = stmt.get_if<ast::Timed>(); timed && comments.empty()) {
    const Doc longer_head = concat(head, " ", timing(timed->control));
    return concat(timed->body ? body_after(longer_head, timed->body->meta->leading_comments, *timed->body, begin)
                              : concat(longer_head, semi(stmt.semi_comments)),
                  trailing(*stmt.meta));
  }
  if (is_simple(stmt)) return group(head, indent(gap(comments, Line), bare_stmt(stmt)));
  return concat(head, indent(gap(comments, Hard), bare_stmt(stmt)));
}

std::optional<std::uint32_t> second_cell(const Source&, const ast::CaseItem& item) {
  const ast::Stmt& stmt = *item.stmt;
  if (!is_simple(stmt) || !ast::all_empty(item.colon_comments, stmt.meta->leading_comments, stmt.meta->attributes)) {
    return std::nullopt;
  }
  return stmt.range.start;
}

std::optional<std::uint32_t> second_cell(const Source& source, const ast::Stmt& stmt) {
  const auto* assign = stmt.get_if<ast::Assign>();
  if (!assign || assign->timing || !assign->op_comments->empty() || !stmt.meta->attributes.empty()) return std::nullopt;
  return source.next_token(assign->lhs->range.end);
}

// Whether `else`, or the `while` of a `do`, may follow an `end` on its line.
bool Fmt::joins(const ast::Label& end_label) const {
  return style_.else_keyword == Placement::SameLine &&
         (!end_label.name || style_.else_after_label == Placement::SameLine);
}

bool Fmt::joins(const ast::Stmt& branch) const {
  const auto* block = branch.get_if<ast::Block>();
  return block && branch.meta->attributes.empty() && !branch.meta->trailing_comment && joins(block->end_label);
}

Doc Fmt::before_else(bool joined, ast::List<ast::ListDirective> directives, CommentSpan comments) const {
  const Doc lines = join(directives, None, [&](const ast::ListDirective& directive) {
    return concat(gap(directive.meta->leading_comments, Hard), stored(directive.text), trailing(*directive.meta));
  });
  return concat(lines, gap(comments, joined && directives.empty() ? " " : Hard));
}

// `else` and its statement. A chain of `else if` stays at one level.
Doc Fmt::else_body(CommentSpan after_else, const ast::Stmt& stmt) const {
  CommentSpan comments = stmt.meta->leading_comments;
  if (!after_else.empty()) {
    Comment* const all = arena().allocate<Comment>(after_else.size() + comments.size());
    comments = {all, std::uninitialized_copy(comments.begin(), comments.end(),
                                             std::uninitialized_copy(after_else.begin(), after_else.end(), all))};
  }
  if (stmt.is<ast::If>() && ast::all_empty(comments, stmt.meta->attributes)) return concat("else ", bare_stmt(stmt));
  return body_after("else", comments, stmt, style_.begin);
}

// ` (cond)` in a statement. The later lines of a long one stand two levels deep, clear of the body.
Doc Fmt::cond(const ast::Expr& cond, const ast::ParenComments& comments) const {
  if (!ast::all_empty(comments.after_open, comments.before_close)) return guard(cond, comments);
  const Doc inner = expr(cond);
  return concat(gap(comments.before_open, " "), "(", cond.is<ast::Binary, ast::Conditional>() ? indent(inner) : inner,
                ")");
}

Doc Fmt::layout(const ast::If& branch) const {
  const Doc then = body_after(concat(word_then(branch.qualifier), "if", cond(*branch.cond, *branch.paren_comments)),
                              *branch.then_stmt);
  if (!branch.else_stmt) return then;
  return concat(then, before_else(joins(*branch.then_stmt), branch.else_directives, branch.else_comments),
                else_body({}, *branch.else_stmt));
}

// The colon is optional after `default`, and the tree does not say whether it was written.
Doc Fmt::case_labels(ast::List<ast::ExprItem> labels, CommentSpan before_colon, vlog_parser::TextRange item) const {
  const auto entry_at = [&](std::size_t index) { return entry(labels[index].meta, expr(labels[index].expr)); };
  const Doc head = labels.empty() ? Kw::Default : group(list_rows({labels.size(), entry_at}).doc);
  const std::uint32_t end = labels.empty() ? item.start + spelling(Kw::Default).size() : labels.back().range.end;
  return concat(head, gap(before_colon, None), source_.has_at(source_.next_token(end), ':') ? ":" : None);
}

namespace {

// `if (c) x = 1;` without an `else` and without comments: it reads as one line.
bool is_one_line_if(const ast::Stmt& stmt) {
  const auto* branch = stmt.get_if<ast::If>();
  if (!branch || branch->else_stmt || !ast::all_empty(stmt.meta->leading_comments, stmt.meta->attributes)) return false;
  const ast::Stmt& then = *branch->then_stmt;
  return is_simple(then) && ast::all_empty(then.meta->leading_comments, then.meta->attributes);
}

}  // namespace

// A short `if` stays on the line of its labels, as a simple statement does. Statements that were lined up by hand
// stay lined up, whatever the alignment choice: that speaks of declarations, ports and connections only.
Doc Fmt::case_items(ast::List<ast::CaseItem> items) const {
  const auto start_of = [&](const ast::CaseItem& item) { return second_cell(source_, item); };
  const auto cells_of = [&](const ast::CaseItem& item) {
    return std::array{case_labels(item.labels, item.colon_comments, item.range), bare_stmt(*item.stmt), None};
  };
  const std::span<const Row> rows = hand_aligned(items, CaseItemTable, start_of, cells_of);
  return sequence(items, [&](const ast::CaseItem& item) {
    const std::size_t index = &item - items.data();
    if (!rows.empty() && rows[index].aligned) return render_row(rows[index], CaseItemTable, *this);
    const Doc labels = case_labels(item.labels, item.colon_comments, item.range);
    if (is_one_line_if(*item.stmt)) return group(labels, indent(Line, bare_stmt(*item.stmt)));
    return body_after(labels, item.stmt->meta->leading_comments, *item.stmt, Placement::SameLine);
  });
}

Doc Fmt::layout(const ast::Case& selection) const {
  return concat(word_then(selection.qualifier), selection.keyword, cond(*selection.selector, *selection.paren_comments),
                selection.inside ? " inside" : None,
                nest(selection.items, case_items(selection.items), selection.end_comments), "endcase");
}

Doc Fmt::layout(const ast::RandCase& selection) const {
  return concat("randcase", nest(selection.items, case_items(selection.items), selection.end_comments), "endcase");
}

}  // namespace vlog_formatter
