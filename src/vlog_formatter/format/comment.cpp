// Comments, attributes and other text that is kept as written.
#include <algorithm>

#include "base/utf8.hpp"
#include "vlog_formatter/format/fmt.hpp"

namespace vlog_formatter {
namespace {

bool is_comment(std::string_view text) { return starts_line_comment(text) || starts_block_comment(text); }

// A long comment has short lines, which the library's search crosses faster than a count of every byte.
std::size_t count_lines(std::string_view text) {
  std::size_t count = 1;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++count;
  return count;
}

std::string_view unindented(std::string_view line, std::size_t most_blanks) {
  return line.substr(std::min({line.find_first_not_of(" \t"), most_blanks, line.size()}));
}

}  // namespace

// The later lines keep their indentation relative to the first character.
Doc Fmt::raw_lines(std::string_view text, std::uint32_t offset, std::uint32_t col) const {
  const bool comment = is_comment(text);
  const auto line_doc = comment ? Doc::comment : Doc::raw;
  const auto last_line_doc = comment && ends_its_line(text) ? Doc::line_comment : line_doc;
  if (!text.contains('\n')) return last_line_doc(text);

  const bool on_first_line = col == offset + 1;
  const std::size_t indentation = col - 1 - (on_first_line ? source_.byte_order_mark().size() : 0);
  const std::size_t count = count_lines(text);
  Doc* const lines = arena().allocate<Doc>(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = unindented(base::trim_end(take_line(text)), indentation);
    new (lines + i) Doc(i + 1 < count ? line_doc(line) : last_line_doc(line));
  }
  return anchored({lines, count});
}

Doc Fmt::stored(const ast::RawText& text) const {
  if (text.text.empty()) return None;
  const Doc doc = text.text.contains('\n') && crosses_line_inside_string(text.text)
                      ? Doc::verbatim(text.text)
                      : raw_lines(text.text, text.range.start, text.col);
  // Only an empty line keeps a directive that ends with a backslash from taking in the next one.
  if (text.text.ends_with('\\')) return concat(doc, Blank);
  return doc;
}

Doc Fmt::after_code(const Comment* comment) const {
  if (!comment) return None;
  const Doc doc = raw(*comment);
  return concat(Doc::space_before_comment(doc.width() > 0 ? 1 : 0), doc);
}

Doc Fmt::comments_after_code(CommentSpan comments) const {
  Run doc(*this);
  bool line_ended = false;
  for (const Comment& comment : comments) {
    doc.append(line_ended ? Hard : None, after_code(&comment));
    line_ended = ends_its_line(comment.text);
  }
  return doc.take();
}

Doc Fmt::inline_run(CommentSpan comments, const Doc& separator) const {
  return concat(comments_after_code(comments), ends_its_line(comments.back().text) ? Hard : separator);
}

Doc Fmt::gap_run(CommentSpan comments, const Doc& separator) const {
  Doc doc;
  bool breaks = separator.forced();
  for (const Comment& comment : comments) {
    const bool own_line = is_first_on_line(comment);
    append(doc, own_line ? concat(comment.blank_before ? Blank : Hard, raw(comment)) : after_code(&comment));
    breaks = breaks || own_line || ends_its_line(comment.text);
  }
  return concat(doc, breaks ? Hard : " ");
}

// Here and only here a comment may open a region, or lie in one.
Doc Fmt::own_line_comment(const Comment& comment) const {
  const fence::Region* region = fence::region_at(kept_.regions, comment.range.start);
  if (!region) return own_lines(comment);
  return region->start == comment.range.start ? region_text(*region) : None;
}

// The comments that trailed a token reach here joined: `( /* a */ /* b */ x` moves them to a line of their own, where
// they would read back as two comments, each of which takes a line. So each gets its line now. The parts of a joined
// text that spans lines keep their line, since where the later ones began is no longer known.
Doc Fmt::own_lines(const Comment& comment) const {
  std::string_view text = comment.text;
  if (!starts_block_comment(text) || text.contains('\n')) return raw(comment);
  Doc doc;
  while (starts_block_comment(text)) {
    const std::size_t end = text.find("*/", 2);
    if (end == std::string_view::npos || end + 2 == text.size()) break;
    append(doc, Doc::comment(text.substr(0, end + 2)), Hard);
    text = base::trim_start(text.substr(end + 2));
  }
  if (doc.empty()) return raw(comment);
  return concat(doc, ends_its_line(text) ? Doc::line_comment(text) : Doc::comment(text));
}

// Each on a line of its own. A blank line after a comment stays: it tells a licence or a banner from the comment of
// what follows.
Doc Fmt::leading_lines(CommentSpan comments, ast::List<ast::RawText> attributes) const {
  Run doc(*this);
  while (!comments.empty() || !attributes.empty()) {
    if (comments.empty() || (!attributes.empty() && attributes.front().range.start < comments.front().range.start)) {
      doc.append(stored(attributes.front()), Hard);
      attributes = attributes.subspan(1);
      continue;
    }
    const Comment& comment = comments.front();
    comments = comments.subspan(1);
    if (const Doc text = own_line_comment(comment); !text.empty()) {
      doc.append(!doc.empty() && comment.blank_before ? Blank : None, text,
                 source_.has_blank_line_after(comment.range.end) ? Blank : Hard);
    }
  }
  return doc.take();
}

Doc Fmt::trailing_run(const ast::Surroundings& meta) const {
  if (!meta.trailing_comment) return inline_comments(meta.closing_comments);
  return concat(inline_then(meta.closing_comments, None), after_code(meta.trailing_comment));
}

// Before a closer, each on a line of its own.
Doc Fmt::dangling_lines(CommentSpan comments) const {
  Run doc(*this);
  for (const Comment& comment : comments) {
    if (const Doc text = own_line_comment(comment); !text.empty())
      doc.append(comment.blank_before ? Blank : Hard, text);
  }
  return doc.take();
}

}  // namespace vlog_formatter
