#include "vlog_formatter/printer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/ascii.hpp"
#include "base/bytes.hpp"
#include "base/os/process.hpp"
#include "base/utf8.hpp"

namespace vlog_formatter {
namespace {

using Kind = Doc::Kind;

// Whether one character directly after another would continue its token. It is asked before nearly every text, so
// its answers are bits: the table stays in the first-level cache beside the output.
class Fusions {
 public:
  constexpr Fusions() {
    for (char a = 0; a < 127; ++a) {
      for (char b = 0; b < 127; ++b) {
        if (base::is_word_char(a) && base::is_word_char(b)) set(a, b);
      }
    }
    for (const std::string_view pair :
         {"**", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>", "->", "=>", "::", "+:", "-:", "+=", "-=", "*=",
          "/=", "%=", "&=", "|=", "^=", "++", "--", "~&", "~|", "~^", "^~", "##", "'{", "//", "/*", "(*"}) {
      set(pair[0], pair[1]);
    }
  }

  bool operator()(char a, char b) const {
    if (!base::is_ascii(static_cast<char>(a | b))) return false;
    const auto after = static_cast<unsigned>(b);
    return (rows_[static_cast<unsigned>(a)][after / 64] >> (after % 64)) & 1;
  }

 private:
  constexpr void set(char a, char b) {
    const auto after = static_cast<unsigned>(b);
    rows_[static_cast<unsigned>(a)][after / 64] |= std::uint64_t{1} << (after % 64);
  }

  std::array<std::array<std::uint64_t, 2>, 128> rows_{};
};

constexpr Fusions Fuses;

// Asked of the bytes before every `(`, one at a time.
constexpr std::array<bool, 256> WordChars = [] {
  std::array<bool, 256> word_chars{};
  for (int c = 0; c < 128; ++c) word_chars[c] = base::is_word_char(static_cast<char>(c));
  return word_chars;
}();

std::string_view last_word(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && WordChars[static_cast<unsigned char>(text[start - 1])]) --start;
  return text.substr(start);
}

// A `(` directly after it would become its argument list.
bool ends_in_macro_name(std::string_view text) {
  text.remove_suffix(last_word(text).size());
  return text.ends_with('`');
}

// Blanks do not separate a size from its base: `#1 'b0` reads as `# 1'b0`.
bool would_become_size(std::string_view before, std::string_view number) {
  if (number.size() < 3 || !base::is_letter(number[1])) return false;
  while (before.ends_with(' ')) before.remove_suffix(1);
  const std::string_view word = last_word(before);
  return !word.empty() && base::is_digit(word.front()) && !base::is_letter(word.back());
}

constexpr std::string_view Blanks = "                                                                ";

// The text written so far. Nearly every token passes here, most of them a few bytes long, so an append is a copy and
// an add while the room lasts; the room grows by doubling and is never cleared before it is written.
class Output {
 public:
  explicit Output(std::size_t room) { grow(room); }

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  char back() const { return bytes_[size_ - 1]; }

  void append(std::string_view chars) {
    if (chars.size() > bytes_.size() - size_) [[unlikely]] {
      grow(size_ + chars.size());
    }
    copy(bytes_.data() + size_, chars);
    size_ += chars.size();
  }
  void push_back(char c) {
    if (size_ == bytes_.size()) [[unlikely]] {
      grow(size_ + 1);
    }
    bytes_[size_++] = c;
  }
  // An indentation is mostly shorter than one run of blanks, which is then written whole, without a call, and the
  // bytes past the indentation are written again by what follows.
  void append_blanks(std::size_t count) {
    if (std::max(count, Blanks.size()) > bytes_.size() - size_) [[unlikely]] {
      grow(size_ + std::max(count, Blanks.size()));
    }
    if (count <= Blanks.size()) {
      std::memcpy(bytes_.data() + size_, Blanks.data(), Blanks.size());
    } else {
      std::memset(bytes_.data() + size_, ' ', count);
    }
    size_ += count;
  }

  void pop_back() { --size_; }
  void truncate(std::size_t size) { size_ = size; }

  std::string take() && {
    bytes_.resize(size_);
    return std::move(bytes_);
  }

 private:
  // Most tokens are shorter than 16 bytes: they are copied in two moves that may overlap, each within the token, at
  // a cost that a call to `memcpy` would double.
  static void copy(char* to, std::string_view chars) {
    const char* const from = chars.data();
    const std::size_t size = chars.size();
    if (size < 4) {
      if (size == 0) return;
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    } else if (size < 8) {
      move<std::uint32_t>(to, from);
      move<std::uint32_t>(to + size - 4, from + size - 4);
    } else if (size <= 16) {
      move<std::uint64_t>(to, from);
      move<std::uint64_t>(to + size - 8, from + size - 8);
    } else {
      std::memcpy(to, from, size);
    }
  }
  template <class Word>
  static void move(char* to, const char* from) {
    const Word word = base::load<Word>(from);
    std::memcpy(to, &word, sizeof word);
  }

  void grow(std::size_t at_least) {
    bytes_.resize_and_overwrite(std::max({at_least, 2 * bytes_.size(), bytes_.capacity()}),
                                [](char*, std::size_t size) { return size; });
    base::os::prefer_large_pages(bytes_.data(), bytes_.size());
  }

  std::string bytes_;
  std::size_t size_ = 0;
};

// Writes texts and lines. A line break is only owed until the next text comes, which knows what it should be.
class Writer {
 public:
  explicit Writer(const Page& page) : page_(page), prefix_width_(page.prefix_width()), out_(page.room) {}

  // Where the next text will start.
  std::size_t column(std::size_t level) const {
    return at_line_start() ? saturating_add(prefix_width_, indentation(level)) : column_;
  }

  void owe_breaks(unsigned count, std::size_t level) {
    owed_ = std::max(owed_, count);
    break_level_ = level;
  }

  // Most texts continue a line, and take the short way.
  void text(const Doc& doc, std::size_t level) {
    const std::string_view chars = doc.chars();
    if (at_line_start()) return text_on_new_line(doc, level);
    if (chars.front() == '\'' && would_become_size(out_.view(), chars)) [[unlikely]] {
      owe_breaks(1, level + 1);
      return text_on_new_line(doc, level);
    }
    separate(chars);
    out_.append(chars);
    column_ += doc.has_stop() ? chars.size() : doc.width();
  }

  void raw(const Doc& doc, std::size_t level) {
    begin_text(doc.chars(), level);
    finish_raw(doc);
  }

  void anchored(std::span<const Doc> lines, std::size_t level) {
    begin_text(lines.front().chars(), level);
    // In bytes, like the column by which the next formatting will unindent these lines.
    const std::size_t anchor = out_.size() - line_start_ - std::min(page_.prefix.size(), out_.size() - line_start_);
    finish_raw(lines.front());
    for (const Doc& line : lines.subspan(1)) {
      end_line();
      start_line(anchor);
      finish_raw(line);
    }
  }

  void verbatim(std::string_view chars, std::size_t level) {
    begin_text(chars, level);
    write_exactly(chars);
  }

  // It brings the blank lines above it, so those that were written give way.
  void region(std::string_view chars) {
    const std::string_view written = out_.view();
    const std::size_t last_char = written.find_last_not_of(" \t\r\n");
    if (last_char == std::string_view::npos) {
      out_.truncate(0);
    } else if (const std::size_t line_feed = written.find('\n', last_char); line_feed != std::string_view::npos) {
      out_.truncate(line_feed + 1);
    } else {
      end_line();
    }
    line_start_ = out_.size();
    column_ = 0;
    write_exactly(chars);
    owed_ = 0;
    break_level_.reset();
    line_is_empty_ = line_start_ == out_.size();
  }

  std::string finish() && {
    trim_line();
    return std::move(out_).take();
  }

 private:
  bool at_line_start() const { return owed_ > 0 || line_is_empty_; }
  std::size_t indentation(std::size_t level) const {
    return saturating_mul(break_level_.value_or(level), page_.indent);
  }

  // Before every text: a call of its own would cost more than what it does.
  [[gnu::always_inline]] void begin_text(std::string_view chars, std::size_t level) {
    if (at_line_start()) {
      settle_breaks(level);
    } else {
      separate(chars);
    }
  }

  // A blank keeps a text from fusing with what stands before it on its line.
  [[gnu::always_inline]] void separate(std::string_view chars) {
    if (!chars.empty() &&
        (Fuses(out_.back(), chars.front()) || (chars.front() == '(' && ends_in_macro_name(out_.view())))) {
      out_.push_back(' ');
      ++column_;
    }
  }

  // It loses its leading blanks.
  void text_on_new_line(const Doc& doc, std::size_t level) {
    std::string_view chars = doc.chars();
    chars.remove_prefix(std::min(chars.find_first_not_of(' '), chars.size()));
    if (chars.empty()) return;
    settle_breaks(level);
    out_.append(chars);
    column_ += doc.has_stop() ? chars.size() : doc.width() - (doc.chars().size() - chars.size());
  }

  void finish_raw(const Doc& doc) {
    out_.append(doc.chars());
    column_ += doc.width();
    if (doc.kind() == Kind::LineComment) owed_ = 1;
  }

  void write_exactly(std::string_view chars) {
    out_.append(chars);
    untouchable_ = out_.size();
    if (const std::size_t line_feed = chars.rfind('\n'); line_feed != std::string_view::npos) {
      chars.remove_prefix(line_feed + 1);
      line_start_ = out_.size() - chars.size();
      column_ = 0;
    }
    column_ += base::count_chars(chars);
  }

  void settle_breaks(std::size_t level) {
    for (; owed_ > 0; --owed_) {
      if (!line_is_empty_) end_line();
    }
    start_line(indentation(level));
    line_is_empty_ = false;
    break_level_.reset();
  }

  void trim_line() {
    while (out_.size() > untouchable_ && base::is_blank(out_.back())) out_.pop_back();
  }

  // Every line passes here, so the usual line feed and the empty prefix take the short way.
  void end_line() {
    trim_line();
    if (page_.line_break.size() == 1) {
      out_.push_back(page_.line_break.front());
    } else {
      out_.append(page_.line_break);
    }
    line_start_ = out_.size();
  }

  void start_line(std::size_t spaces) {
    if (!page_.prefix.empty()) out_.append(page_.prefix);
    if (spaces > 0) out_.append_blanks(spaces);
    column_ = prefix_width_ + spaces;
  }

  const Page& page_;
  const std::size_t prefix_width_;
  Output out_;
  std::size_t line_start_ = 0;
  std::size_t untouchable_ = 0;  // the output up to here ends with source text, whose blanks stay
  std::size_t column_ = 0;
  unsigned owed_ = 0;
  std::optional<std::size_t> break_level_;  // after a line comment alone, the next text takes its own level
  bool line_is_empty_ = true;               // at the start and after a region, where owed breaks write nothing
};

// The children of one container that are still to be printed.
struct Frame {
  std::span<const Doc> rest;
  std::size_t level = 0;
  std::size_t tail = 0;  // the width of what follows the container, up to the first stop
  bool flat = false;
  DocSource* source = nullptr;  // where the later children come from; each part it gives begins with a stop

  // The tail of the child that was just taken. Only children with a stop ask, so no sibling is measured twice.
  std::size_t tail_of_child() const {
    std::size_t width = 0;
    for (const Doc& sibling : rest) {
      width += sibling.lead();
      if (sibling.has_stop()) return width;
    }
    return source && !source->done() ? width : width + tail;
  }
};

class Printer {
 public:
  explicit Printer(const Page& page) : line_length_(page.line_length), writer_(page) {}

  // Without recursion: a sequence is as deep as it is long. The innermost container is the top of the stack, and
  // one whose last child is entered makes room for that child, so the stack holds only unfinished containers.
  std::string print(const Doc& root) && {
    std::vector<Frame> stack{Frame{.rest = {&root, 1}}};
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.rest.empty()) {
        if (frame.source) frame.rest = frame.source->next();
        if (frame.rest.empty()) stack.pop_back();
        continue;
      }
      const Doc& doc = frame.rest.front();
      frame.rest = frame.rest.subspan(1);
      // A large document is far bigger than the caches, and each of its parts is read once: asking for the next
      // sibling's children or characters while this one is written hides most of the wait for them.
      if (!frame.rest.empty()) __builtin_prefetch(frame.rest.front().children().data());
      if (doc.kind() < Kind::Concat) {
        write(doc, frame);
      } else if (frame.rest.empty() && !frame.source) {
        frame = enter(doc, frame);
      } else {
        const Frame inner = enter(doc, frame);
        stack.push_back(inner);
      }
    }
    return std::move(writer_).finish();
  }

 private:
  // Once for every container: a call of its own would cost more than what it does.
  [[gnu::always_inline]] Frame enter(const Doc& doc, const Frame& outer) const {
    // A streamed document has no children of its own, only a source.
    Frame frame{.rest = doc.children(),
                .level = outer.level + (doc.kind() == Kind::Indent),
                .flat = true,
                .source = doc.source()};
    if (outer.flat || doc.kind() == Kind::Flat || !doc.has_stop()) return frame;
    frame.tail = outer.tail_of_child();
    frame.flat = doc.kind() == Kind::Group && !doc.forced() &&
                 saturating_add(writer_.column(frame.level), doc.width() + frame.tail) <= line_length_;
    return frame;
  }

  void write(const Doc& doc, const Frame& frame) {
    switch (doc.kind()) {
      case Kind::Line:
      case Kind::SoftLine:
        if (!frame.flat) return writer_.owe_breaks(1, frame.level);
        [[fallthrough]];
      case Kind::Text:
        if (!doc.chars().empty()) writer_.text(doc, frame.level);
        return;
      case Kind::Raw:
      case Kind::LineComment:
        return writer_.raw(doc, frame.level);
      case Kind::Verbatim:
        return writer_.verbatim(doc.chars(), frame.level);
      case Kind::Region:
        return writer_.region(doc.chars());
      case Kind::HardLine:
        return writer_.owe_breaks(1, frame.level);
      case Kind::BlankLine:
        return writer_.owe_breaks(2, frame.level);
      case Kind::Anchored:
        return writer_.anchored(doc.children(), frame.level);
      case Kind::Concat:
      case Kind::Indent:
      case Kind::Group:
      case Kind::Flat:
      case Kind::Streamed:
        return;
    }
  }

  const std::size_t line_length_;
  Writer writer_;
};

}  // namespace

std::size_t Page::prefix_width() const {
  std::size_t width = 0;
  for (const char blank : prefix) width = saturating_add(width, blank == '\t' ? indent : 1);
  return width;
}

std::string print_at(const Doc& doc, const Page& page) { return Printer(page).print(doc); }

}  // namespace vlog_formatter
