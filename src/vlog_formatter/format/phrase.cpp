// Names, and the small phrases that many constructs share.
#include "base/ascii.hpp"
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

bool ends_in_escaped_name(std::string_view text) {
  for (std::size_t i = text.size(); i > 0 && !base::is_space(text[i - 1]); --i) {
    if (text[i - 1] == '\\') return true;
  }
  return false;
}

}  // namespace

// An escaped name ends only at white space: `\d)` would be one identifier.
Doc Fmt::named(std::string_view name) const {
  if (name.starts_with('\\')) return concat(Doc::text(name), " ");
  return name.starts_with('`') ? Doc::text(name) : Doc::ascii(name);
}

Doc Fmt::named(const ast::JoinedName& name) const {
  if (name.segments.size() <= 1) return named(name.text);
  return concat(Doc::text(name.text), ends_in_escaped_name(name.text) ? " " : None);
}

Doc Fmt::join_paths(ast::List<ast::ImportPath> paths) const {
  return join(paths, ", ",
              [&](const ast::ImportPath& path) { return concat(named(path.package), "::", named(path.item)); });
}

// Nothing for a word that was not written.
Doc Fmt::word_then(Kw word, CommentSpan comments) const {
  return word == Kw::None ? tight(comments) : concat(word, spaced(comments));
}

Doc Fmt::qualifier_run(ast::List<ast::Qualifier> qualifiers) const {
  return join(qualifiers, None,
              [&](const ast::Qualifier& qualifier) { return word_then(qualifier.word, qualifier.comments); });
}

Doc Fmt::scope_prefix(ast::List<ast::ScopeSeg> scope) const {
  return join(scope, None, [&](const ast::ScopeSeg& segment) {
    return concat(named(segment.name), tight(segment.before), "::", tight(segment.after));
  });
}

// In a run of names that never wraps by itself.
Doc Fmt::comma_between(const ast::LabelComments& comments) const {
  return indent(gap(comments.before, None), ",", gap(comments.after, " "));
}

// ` : name`
Doc Fmt::label_tail(const ast::Label& label) const {
  if (!label.name) return None;
  return concat(spaced(label.comments->before), ":", spaced(label.comments->after), named(label.name));
}

// `name: `
Doc Fmt::label_head(const ast::Label& label) const {
  if (!label.name) return None;
  return concat(named(label.name), gap(label.comments->before, None), ":", gap(label.comments->after, " "));
}

// Every comment after the `(` gets a line of its own.
Doc Fmt::parens(const Doc& inner, CommentSpan after_open, CommentSpan before_close) const {
  const Doc opening = join(after_open, None, [&](const Comment& comment) { return concat(raw(comment), Hard); });
  const bool line_ended = !before_close.empty() && ends_its_line(before_close.back().text);
  return group("(", indent(Soft, opening, inner, inline_comments(before_close)), line_ended ? Hard : Soft, ")");
}

// ` (cond)` after a keyword
Doc Fmt::guard(const ast::Expr& cond, const ast::ParenComments& comments) const {
  return concat(gap(comments.before_open, " "), parens(expr(cond), comments.after_open, comments.before_close));
}

// Parentheses whose comments stay on the lines where they were.
Doc Fmt::wrap(CommentSpan after_open, const Doc& inner, CommentSpan before_close) const {
  return group("(", indent(gap(after_open, Soft), inner, gap(before_close, None)), Soft, ")");
}

// A value that does not fit moves to the next line as a whole, unless it takes several lines anyway.
Doc Fmt::assign_rhs(const Doc& value) const {
  return value.contains_hard_line() ? concat(" ", value) : indent(Line, value);
}

// ` = value`, for the group of the whole assignment
Doc Fmt::eq(const Doc& op, const ast::LabelComments& comments, const Doc& value) const {
  if (comments.empty()) return concat(" ", op, assign_rhs(value));
  return concat(indent(gap(comments.before, " "), op),
                comments.after.empty() ? assign_rhs(value) : indent(gap(comments.after, " "), value));
}

// ` = value` with the value on the same line, if there is one
Doc Fmt::eq_default(const ast::LabelComments& comments, const ast::Expr* value) const {
  return value ? infix(None, "=", comments, group(expr(value))) : None;
}

// ` = value` of a declaration, a parameter or a port. A value too long for the line of its `=` moves below as a whole
// before it breaks inside, where its first piece, `'{N{` say, would still leave that line too long. A comment after
// the `=` keeps it there.
Doc Fmt::initial_value(const ast::LabelComments& comments, const ast::Expr* value) const {
  if (!value) return None;
  const auto& [before, after] = comments;
  return concat(spaced(before), "=",
                after.empty() ? group(assign_rhs(expr(value))) : concat(spaced(after), group(expr(value))));
}

// `= value`, the last cell of a parameter's row, breaking as `initial_value` does.
Doc Fmt::value_cell(const ast::Expr* value) const { return concat("=", group(assign_rhs(expr(value)))); }

}  // namespace vlog_formatter
