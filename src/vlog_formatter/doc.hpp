// What a construct looks like before the line breaks are chosen. The printer chooses them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/arena.hpp"
#include "vlog_parser/vocabulary.hpp"

namespace vlog_formatter {

// Widths are counted in characters and saturate: the line length and the indent may be huge.
inline constexpr std::size_t Unbounded = std::numeric_limits<std::size_t>::max();
constexpr std::size_t saturating_add(std::size_t a, std::size_t b) { return a > Unbounded - b ? Unbounded : a + b; }
// Asked at every line and group, so without a division.
constexpr std::size_t saturating_mul(std::size_t a, std::size_t b) {
  std::size_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? Unbounded : product;
}

class DocSource;

// A small value that borrows its text, or its children from a DocBuilder. It carries its measures, so no question about
// a document walks it.
class Doc {
 public:
  enum class Kind : std::uint8_t {
    Text,         // loses its leading spaces at the start of a line
    Raw,          // one line of stored text or of a comment; keeps its blanks
    LineComment,  // nothing may follow it on its line
    Verbatim,     // written as it is, with its line breaks
    Region,       // whole lines of the source, with their indentation
    Line,
    SoftLine,
    HardLine,
    BlankLine,
    Anchored,  // one child for each line; the later ones start where the first did
    Concat,
    Indent,    // its line breaks go one level deeper
    Group,     // flat when it fits; otherwise its own lines break
    Flat,      // never breaks
    Streamed,  // its children come from a `DocSource` while it is printed
  };

  // Nothing at all.
  constexpr Doc() = default;

  // Not explicit, so that a layout can be written as what it prints.
  template <std::size_t Size>
  constexpr Doc(const char (&literal)[Size]) : Doc(ascii({literal, Size - 1})) {}
  constexpr Doc(vlog_parser::Kw keyword) : Doc(ascii(spelling(keyword))) {}
  constexpr Doc(vlog_parser::Sym symbol) : Doc(ascii(spelling(symbol))) {}

  // A text that is known to hold neither a line break nor a wide character.
  static constexpr Doc ascii(std::string_view text) { return {Kind::Text, text, text.size(), text.size(), 0}; }
  // Any token. One that spans lines is verbatim.
  static Doc text(std::string_view text);
  static Doc verbatim(std::string_view text);
  static Doc raw(std::string_view line);

  // No comment counts as part of the code before it, so a comment at the end of a line never makes that code wrap.
  static Doc comment(std::string_view line);
  static constexpr Doc line_comment(std::string_view line) { return {Kind::LineComment, line, 0, 0, Stop}; }
  static constexpr Doc space_before_comment(std::size_t width) { return {Kind::Text, " ", width, 0, Stop}; }

  static constexpr Doc region(std::string_view text) { return {Kind::Region, text, 0, 0, Breaks}; }
  static constexpr Doc optional_break(Kind kind, std::string_view flat) { return {kind, flat, flat.size(), 0, Stop}; }
  static constexpr Doc forced_break(Kind kind) { return {kind, "", 0, 0, Breaks}; }

  constexpr Kind kind() const { return kind_; }
  constexpr bool empty() const { return size_ == 0 && kind_ == Kind::Text; }
  std::string_view chars() const { return {static_cast<const char*>(data_), size_}; }
  std::span<const Doc> children() const { return {static_cast<const Doc*>(data_), size_}; }
  DocSource* source() const {
    return kind_ == Kind::Streamed ? static_cast<DocSource*>(const_cast<void*>(data_)) : nullptr;
  }

  // When printed flat.
  std::size_t width() const { return width_; }
  // A stop is a place where the line may end, or where a comment begins.
  bool has_stop() const { return flags_ & Stop; }
  // The width up to the first stop.
  std::size_t lead() const { return lead_; }
  // It cannot be printed on one line.
  bool forced() const { return flags_ & Forced; }
  bool contains_hard_line() const { return flags_ & HasHardLine; }
  // Nothing when it is forced or holds verbatim text.
  std::optional<std::size_t> flat_width() const { return flags_ & NoFlatWidth ? std::nullopt : std::optional(width()); }

 private:
  friend class DocBuilder;

  enum Flag : std::uint8_t {
    Stop = 1,
    Forced = 2,
    HasHardLine = 4,
    NoFlatWidth = 8,
    Breaks = Stop | Forced | HasHardLine | NoFlatWidth,
  };

  constexpr Doc(Kind kind, std::string_view text, std::size_t width, std::size_t lead, unsigned flags)
      : data_(text.data()),
        size_(static_cast<std::uint32_t>(text.size())),
        width_(static_cast<std::uint32_t>(width)),
        lead_(static_cast<std::uint32_t>(lead)),
        kind_(kind),
        flags_(static_cast<std::uint8_t>(flags)) {}

  const void* data_ = nullptr;
  std::uint32_t size_ = 0;  // bytes or children
  std::uint32_t width_ = 0;
  std::uint32_t lead_ = 0;
  Kind kind_ = Kind::Text;
  std::uint8_t flags_ = 0;
};

// The rest of a long sequence, made part by part while it is printed, so that the documents of a whole file are never
// held at once. It begins with a forced line break, so it is forced itself; its width is never asked.
class DocSource {
 public:
  // The next part, or nothing at the end. It lives until the next call.
  virtual std::span<const Doc> next() = 0;
  // Whether nothing follows the part last given.
  virtual bool done() const = 0;

 protected:
  ~DocSource() = default;
};

inline constexpr Doc None;
// A space in a flat group, else a line break.
inline constexpr Doc Line = Doc::optional_break(Doc::Kind::Line, " ");
// Nothing in a flat group, else a line break.
inline constexpr Doc Soft = Doc::optional_break(Doc::Kind::SoftLine, "");
// Breaks in a row do not add up: the largest holds, and the last decides the indentation.
inline constexpr Doc Hard = Doc::forced_break(Doc::Kind::HardLine);
inline constexpr Doc Blank = Doc::forced_break(Doc::Kind::BlankLine);

// Makes the documents that have children, and owns their memory.
class DocBuilder {
 public:
  template <class... Parts>
  [[gnu::always_inline]] Doc concat(const Parts&... parts) const {
    return pack(Doc::Kind::Concat, parts...);
  }

  template <class... Parts>
  [[gnu::always_inline]] Doc group(const Parts&... parts) const {
    return pack(Doc::Kind::Group, parts...);
  }

  template <class... Parts>
  [[gnu::always_inline]] Doc indent(const Parts&... parts) const {
    return pack(Doc::Kind::Indent, parts...);
  }

  template <class... Parts>
  [[gnu::always_inline]] Doc flat(const Parts&... parts) const {
    return pack(Doc::Kind::Flat, parts...);
  }

  // Takes constant time: what `doc` held becomes the first child.
  template <class... Parts>
  void append(Doc& doc, const Parts&... parts) const {
    doc = concat(doc, parts...);
  }

  // The parts of one concatenation that grows piece by piece, as a sequence does member by member. Made with
  // `append`, each piece would nest all that came before in a container of its own, which the printer then enters
  // one by one; gathered here, they make one container. Runs nest as the calls that lay them out do: one that begins
  // while another gathers has given its document before the other gathers again.
  class Run {
   public:
    explicit Run(const DocBuilder& builder) : builder_(builder), start_(builder.pending_.size()) {}
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { builder_.pending_.truncate(start_); }

    template <class... Parts>
    [[gnu::always_inline]] void append(const Parts&... parts) {
      (builder_.pending_.push(Doc(parts)), ...);
    }
    bool empty() const { return builder_.pending_.size() == start_; }
    // What was gathered, as one document; the run begins again empty.
    Doc take();

   private:
    const DocBuilder& builder_;
    const std::size_t start_;
  };

  // The layouts of the elements, with the separator between each two.
  template <class Range, class Layout>
  Doc join(const Range& elements, const Doc& separator, const Layout& layout) const {
    Run doc(*this);
    Doc before;
    for (const auto& element : elements) {
      const Doc part = layout(element);
      doc.append(before, part);
      before = separator;
    }
    return doc.take();
  }

  // Those of the parts that are not empty, separated by single spaces.
  Doc words(std::initializer_list<Doc> parts) const;
  Doc spaces(std::size_t count) const;
  // `lines` must live in the arena.
  static Doc anchored(std::span<const Doc> lines);
  // `source` must outlive the printing.
  static Doc streamed(DocSource& source);

 protected:
  base::Arena& arena() const { return arena_; }

 private:
  // The parts go straight into their room, which the empty ones give back: seen where it is written, the measures of
  // a literal part and whether a part is empty are mostly known before the program runs.
  template <class... Parts>
  [[gnu::always_inline]] Doc pack(Doc::Kind kind, const Parts&... parts) const {
    Doc* const children = arena_.allocate<Doc>(sizeof...(Parts));
    Measures measures{.next = children};
    (measures.add(Doc(parts)), ...);
    return finish(kind, children, measures);
  }

  struct Measures {
    Doc* next;
    std::size_t width = 0;
    std::size_t lead = 0;
    unsigned flags = 0;

    [[gnu::always_inline]] void add(const Doc& part) {
      if (part.empty()) return;
      new (next++) Doc(part);
      if (!(flags & Doc::Stop)) lead += part.lead_;
      width += part.width_;
      flags |= part.flags_;
    }
  };
  [[gnu::always_inline]] Doc finish(Doc::Kind kind, Doc* children, const Measures& measures) const {
    const auto count = static_cast<std::uint32_t>(measures.next - children);
    if (count == 0 || (count == 1 && kind == Doc::Kind::Concat)) {
      const Doc only = count == 0 ? None : *children;
      arena_.shrink_latest(children);
      return only;
    }
    arena_.shrink_latest(measures.next);
    return container(kind, children, count, measures);
  }
  // A flat container has no stop, since nothing in it breaks.
  [[gnu::always_inline]] static Doc container(Doc::Kind kind, Doc* children, std::uint32_t count,
                                              const Measures& measures) {
    std::size_t lead = measures.lead;
    unsigned flags = measures.flags;
    if (kind == Doc::Kind::Flat && !(flags & Doc::Forced)) {
      lead = measures.width;
      flags &= ~Doc::Stop;
    }
    constexpr std::size_t Widest = std::numeric_limits<std::uint32_t>::max();
    Doc doc(kind, {}, std::min(measures.width, Widest), std::min(lead, Widest), flags);
    doc.data_ = children;
    doc.size_ = count;
    return doc;
  }

  // The parts of the runs that are gathering, the innermost last. It keeps its room from run to run.
  class Pending {
   public:
    std::size_t size() const { return size_; }
    std::span<const Doc> from(std::size_t start) const { return {room_.data() + start, size_ - start}; }
    [[gnu::always_inline]] void push(const Doc& part) {
      if (part.empty()) return;
      if (size_ == capacity_) [[unlikely]] {
        grow();
      }
      room_.data()[size_++] = part;
    }
    void truncate(std::size_t size) { size_ = size; }

   private:
    void grow();

    std::vector<Doc> room_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  mutable base::Arena arena_;
  mutable Pending pending_;
};

}  // namespace vlog_formatter
