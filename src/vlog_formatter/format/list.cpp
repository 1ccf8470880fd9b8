// Comma lists: on one line when they fit, else one entry on each line.
#include <algorithm>
#include <array>

#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

// Those that stand before the first attribute.
CommentSpan comments_above(const ast::Meta& meta) {
  const CommentSpan comments = meta->leading_comments;
  if (meta->attributes.empty()) return comments;
  return {comments.begin(), std::ranges::find_if(comments, [&](const Comment& comment) {
            return comment.range.start > meta->attributes.front().range.start;
          })};
}

}  // namespace

ListItem Fmt::entry(const ast::Meta& meta, const Doc& doc, Comma comma) const {
  const bool bare = ast::all_empty(meta->leading_comments, meta->attributes);
  return {.above = comments_above(meta),
          .doc = bare ? doc : concat(inline_attributes(meta), doc),
          .closing = meta->closing_comments,
          .trailing = meta->trailing_comment,
          .comma = comma};
}

// In a list, attributes stay on the line of their entry, and so do the comments among them.
Doc Fmt::inline_attributes(const ast::Meta& meta) const {
  Doc doc;
  CommentSpan comments = CommentSpan(meta->leading_comments).subspan(comments_above(meta).size());
  const auto append_comments_before = [&](std::uint32_t offset) {
    for (; !comments.empty() && comments.front().range.start < offset; comments = comments.subspan(1)) {
      append(doc, raw(comments.front()), ends_its_line(comments.front().text) ? Hard : " ");
    }
  };
  for (const ast::RawText& attribute : meta->attributes) {
    append_comments_before(attribute.range.start);
    append(doc, Doc::verbatim(attribute.text), " ");
  }
  append_comments_before(source_.size());
  return doc;
}

// A directive would take a comma on its line for its own text.
ListItem Fmt::directive_entry(const ast::ListDirective& directive) const {
  ListItem item = entry(directive.meta, stored(directive.text), comma_if(directive.comma));
  item.comma_break = true;
  if (item.trailing) item.closing = {std::exchange(item.trailing, nullptr), 1};
  return item;
}

namespace {

// An entry of a list, in the order of the source, and the directive that it is, if it is one.
struct Listed {
  ListItem item;
  const ast::ListDirective* directive = nullptr;
};

}  // namespace

Fmt::Rows Fmt::list_rows(const ListEntries& entries, const ListLayout& layout) const {
  Run doc(*this);
  bool ends_in_comment = false;
  CommentSpan dangling = layout.dangling;
  ast::List<ast::ListDirective> directives = entries.directives;
  std::size_t next = 0;
  const auto take = [&](Listed& listed) {
    if (next == entries.count && directives.empty()) return false;
    if (directives.empty() || (directives.front().index > next && next < entries.count)) {
      listed = {entries.entry(next++)};
      return true;
    }
    const ast::ListDirective& directive = directives.front();
    directives = directives.subspan(1);
    listed = {directive_entry(directive), &directive};
    return true;
  };

  // Each entry is laid out before the one in front of it is finished, which may hand it comments; two places take
  // turns, so that no entry is copied from one to the other.
  std::array<Listed, 2> places;
  Listed* current = &places[0];
  Listed* following = &places[1];
  for (bool more = take(*current); more; std::swap(current, following)) {
    more = take(*following);
    ListItem& item = current->item;
    const bool last = !more;
    const bool comma = item.comma == Comma::Always || (item.comma == Comma::UnlessLast && !last);
    if (last && !comma && layout.last_comments_dangle) {
      const auto own_line = std::ranges::find_if(item.closing, [&](const Comment& c) { return is_first_on_line(c); });
      if (own_line != item.closing.end()) dangling = {own_line, item.closing.end()};
      item.closing = {item.closing.begin(), own_line};
    }
    // With a comma before the next entry, as in `` `DECLARE(a) // c `` then `, b`, the comments between a directive
    // and its comma are that entry's, yet stand before the comma.
    CommentSpan before_comma;
    if (current->directive && comma && more) {
      CommentSpan& above = following->item.above;
      const std::uint32_t comma_at = source_.next_token(current->directive->text.range.end);
      const auto after = std::ranges::find_if(above, [&](const Comment& c) { return c.range.start > comma_at; });
      before_comma = {above.begin(), after};
      above = {after, above.end()};
    }

    const bool bare_comma = comma && !item.comma_break && item.closing.empty() && before_comma.empty();
    const Doc ending =
        bare_comma ? ","
        : comma ? concat(inline_then(item.closing, item.comma_break ? Hard : None), leading_comments(before_comma), ",")
                : inline_comments(item.closing);
    const Doc separator = last ? None : item.trailing ? Hard : Line;
    doc.append(leading_comments(item.above), item.doc, ending, after_code(item.trailing), separator);
    ends_in_comment |= (!comma && !item.closing.empty()) || (last && item.trailing);
  }
  for (const Comment& comment : dangling) doc.append(Hard, raw(comment));
  ends_in_comment |= !dangling.empty();
  return {.doc = doc.take(), .ends_in_comment = ends_in_comment};
}

Doc Fmt::delimited_at(const ListEntries& entries, const ListLayout& layout) const {
  if (entries.count == 0 && entries.directives.empty() && layout.dangling.empty())
    return concat(layout.open, layout.close);
  const Rows rows = list_rows(entries, layout);
  const Doc& edge = layout.force_break || !entries.directives.empty() || rows.ends_in_comment ? Hard : Soft;
  const Doc inside = indent(edge, rows.doc);
  return group(layout.open, layout.extra_indent ? indent(inside) : inside, edge, layout.close);
}

Doc Fmt::expr_list(ast::List<ast::ExprItem> items, const ListLayout& layout) const {
  return list(items, layout, [&](const ast::ExprItem& item) { return entry(item.meta, expr(item.expr)); });
}

// Only a comment breaks it.
Doc Fmt::plain_list(ast::List<ast::ExprItem> items) const {
  Doc doc;
  for (const ast::ExprItem& item : items) {
    const ast::Meta& meta = item.meta;
    const bool last = &item == &items.back();
    bool line_ended = false;
    for (const Comment& comment : meta->leading_comments) {
      line_ended = ends_its_line(comment.text);
      append(doc, raw(comment), line_ended ? Hard : " ");
    }
    append(doc, expr(item.expr),
           last ? inline_comments(meta->closing_comments) : concat(inline_then(meta->closing_comments, None), ","),
           after_code(meta->trailing_comment));
    if (meta->trailing_comment && ends_its_line(meta->trailing_comment->text)) {
      append(doc, Hard);
    } else if (!last) {
      append(doc, " ");
    }
  }
  return doc;
}

AlignContext Fmt::align_context(Level level) const {
  const std::size_t indentation = std::min(saturating_mul(config_.indent, level), config_.line_length);
  return {.source = source_,
          .alignment = style_.alignment,
          .budget = config_.line_length - indentation,
          .quiet = kept_.quiet};
}

}  // namespace vlog_formatter
