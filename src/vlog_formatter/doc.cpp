#include "vlog_formatter/doc.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace vlog_formatter {
namespace {

std::uint32_t narrowed(std::size_t width) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(width, std::numeric_limits<std::uint32_t>::max()));
}

// The pads of aligned columns are mostly short, and share one run of blanks.
constexpr std::string_view BlankRun = "                                                                ";

}  // namespace

Doc Doc::text(std::string_view text) {
  if (text.contains('\n')) return verbatim(text);
  const std::size_t width = base::count_chars(text);
  return {Kind::Text, text, width, width, 0};
}

Doc Doc::verbatim(std::string_view text) {
  if (text.empty()) return None;
  const std::string_view first_line = text.substr(0, text.find('\n'));
  const std::size_t width = base::count_chars(first_line);
  const unsigned flags = first_line.size() < text.size() ? Stop | Forced : 0;
  return {Kind::Verbatim, text, width, width, flags | NoFlatWidth};
}

Doc Doc::raw(std::string_view line) {
  const std::size_t width = base::count_chars(line);
  return {Kind::Raw, line, width, width, 0};
}

Doc Doc::comment(std::string_view line) { return {Kind::Raw, line, base::count_chars(line), 0, Stop}; }

Doc DocBuilder::anchored(std::span<const Doc> lines) {
  Doc doc(Doc::Kind::Anchored, {}, 0, lines.front().lead_, Doc::Breaks);
  doc.data_ = lines.data();
  doc.size_ = static_cast<std::uint32_t>(lines.size());
  return doc;
}

Doc DocBuilder::streamed(DocSource& source) {
  Doc doc(Doc::Kind::Streamed, {}, 0, 0, Doc::Breaks);
  doc.data_ = &source;
  return doc;
}

Doc DocBuilder::Run::take() {
  const std::span<const Doc> parts = builder_.pending_.from(start_);
  Doc doc = parts.empty() ? None : parts.front();
  if (parts.size() > 1) {
    Doc* const children = builder_.arena_.allocate<Doc>(parts.size());
    Measures measures{.next = children};
    for (const Doc& part : parts) measures.add(part);
    doc = container(Doc::Kind::Concat, children, static_cast<std::uint32_t>(parts.size()), measures);
  }
  builder_.pending_.truncate(start_);
  return doc;
}

void DocBuilder::Pending::grow() {
  capacity_ = std::max<std::size_t>(256, 2 * capacity_);
  room_.resize(capacity_);
}

Doc DocBuilder::words(std::initializer_list<Doc> parts) const {
  Doc doc;
  for (const Doc& part : parts) {
    if (!part.empty()) doc = doc.empty() ? part : concat(doc, " ", part);
  }
  return doc;
}

Doc DocBuilder::spaces(std::size_t count) const {
  if (count <= BlankRun.size()) return Doc::ascii(BlankRun.substr(0, count));
  char* const text = arena_.allocate<char>(narrowed(count));
  return Doc::ascii({text, std::fill_n(text, narrowed(count), ' ')});
}

}  // namespace vlog_formatter
