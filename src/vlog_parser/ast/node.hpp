// What all nodes are made of.
//
// Nodes are plain structs in the arena of their SourceFile. A child is a pointer or a List. A pointer is
// never null unless its comment says "optional"; an optional word is `Kw::None` or an empty text when it
// was not written. Every gap where people write comments has a `Comments` field, named after its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/result.hpp"
#include "base/thin_span.hpp"
#include "vlog_parser/token.hpp"

namespace vlog_parser::ast {

template <class T>
using List = std::span<const T>;

// A List in twelve bytes, aligned to four, that reads as one: a frequent record lays it beside its smaller fields, in
// the room that a span's eight-byte alignment would leave empty. Its count fits in 32 bits, as a text's offsets do.
template <class T>
class PackedList {
 public:
  using value_type = T;

  PackedList() = default;
  template <class Elements>
    requires std::is_convertible_v<const Elements&, List<T>>
  PackedList(const Elements& elements) {
    const List<T> list = elements;
    const T* const first = list.data();
    std::memcpy(first_, &first, sizeof first);
    size_ = static_cast<std::uint32_t>(list.size());
  }

  operator List<T>() const { return {data(), size_}; }

  const T* data() const {
    const T* first = nullptr;
    std::memcpy(&first, first_, sizeof first);
    return first;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  const T& front() const { return data()[0]; }
  const T& back() const { return data()[size_ - 1]; }
  const T& operator[](std::size_t index) const { return data()[index]; }

 private:
  alignas(std::uint32_t) std::byte first_[sizeof(const T*)]{};
  std::uint32_t size_ = 0;
};

// A kind of node that is nothing but one text, such as a name or a number, is held in whatever refers to it rather
// than in a node of its own: a generated file has hundreds of thousands of them. Its readers get it by value.
template <class T>
inline constexpr bool held_in_place = false;

// Refers to a node of one of the given kinds, or holds one that is held in place.
template <class... Kinds>
class OneOf {
 public:
  template <class T>
  static constexpr bool admits = (std::is_same_v<T, Kinds> || ...);

  // What `get_if` gives: a pointer to the node, or the node itself if it is held in place.
  template <class T>
  using Found = std::conditional_t<held_in_place<T>, std::optional<T>, const T*>;

  OneOf() = default;
  template <class T>
    requires(admits<T> && !held_in_place<T>)
  OneOf(const T* node) : node_(node), index_(index_of<T>()) {}
  template <class T>
    requires(admits<T> && held_in_place<T>)
  OneOf(const T& node) : index_(index_of<T>()) {
    const auto& [text] = node;
    node_ = text.data();
    held_size_ = static_cast<std::uint32_t>(text.size());
  }

  // Whether it holds or refers to a node at all: one that is made empty does not.
  bool has_kind() const { return index_ < sizeof...(Kinds); }

  // Whether it is of any of these kinds.
  template <class... Ts>
  bool is() const {
    return ((index_ == index_of<Ts>()) || ...);
  }

  template <class T>
  Found<T> get_if() const {
    if constexpr (held_in_place<T>) {
      return is<T>() ? std::optional<T>(held<T>()) : std::nullopt;
    } else {
      return is<T>() ? static_cast<const T*>(node_) : nullptr;
    }
  }

  template <class T>
  std::conditional_t<held_in_place<T>, T, const T&> as() const {
    base::ensure(is<T>(), "a syntax node is not of the expected kind");
    if constexpr (held_in_place<T>) {
      return held<T>();
    } else {
      return *static_cast<const T*>(node_);
    }
  }

  // Calls the overload of `visitor` for the node's kind. It does not compile unless every kind has one.
  template <class Visitor>
  auto visit(Visitor&& visitor) const {
    using R = std::common_type_t<decltype(visitor(std::declval<const Kinds&>()))...>;
    static constexpr R (*calls[])(Visitor&, const OneOf&) = {&call<R, Visitor, Kinds>...};
    return calls[index_](visitor, *this);
  }

 private:
  // Empty where no kind is held in place, so that it takes no room.
  struct NoSize {};
  static constexpr bool HoldsAnyInPlace = (held_in_place<Kinds> || ...);

  template <class T>
    requires admits<T>
  static consteval std::uint8_t index_of() {
    std::uint8_t index = 0;
    (void)((std::is_same_v<T, Kinds> || (++index, false)) || ...);
    return index;
  }

  template <class R, class Visitor, class T>
  static R call(Visitor& visitor, const OneOf& self) {
    if constexpr (held_in_place<T>) {
      return visitor(self.held<T>());
    } else {
      return visitor(*static_cast<const T*>(self.node_));
    }
  }

  template <class T>
  T held() const {
    return T{std::string_view(static_cast<const char*>(node_), held_size_)};
  }

  const void* node_ = nullptr;  // a held text's first byte
  [[no_unique_address]] std::conditional_t<HoldsAnyInPlace, std::uint32_t, NoSize> held_size_{};
  std::uint8_t index_ = sizeof...(Kinds);
};

// A record of comment lists that costs a null pointer while all of them are empty, and reads the same either way.
template <class Record>
class Sparse {
 public:
  Sparse() = default;
  Sparse(const Record& record, base::Arena& arena) : record_(record.empty() ? nullptr : arena.make(record)) {}

  bool empty() const { return !record_; }
  const Record& operator*() const { return record_ ? *record_ : Nothing; }
  const Record* operator->() const { return &**this; }

 private:
  static constexpr Record Nothing{};
  const Record* record_ = nullptr;
};

template <class... Lists>
bool all_empty(const Lists&... lists) {
  return (lists.empty() && ...);
}

// The two sides of a separator or an operator.
struct LabelComments {
  Comments before, after;

  bool empty() const { return all_empty(before, after); }
};

// Around a pair of parentheses.
struct ParenComments {
  Comments before_open, after_open, before_close, after_close;

  bool empty() const { return all_empty(before_open, after_open, before_close, after_close); }
};

// Around brackets with a separator inside, as in `[a : b]`.
struct SegmentComments {
  Comments before_open, after_open, before_sep, after_sep, before_close;

  bool empty() const { return all_empty(before_open, after_open, before_sep, after_sep, before_close); }
};

// Four gaps in source order; the field that holds them says which.
struct ArgComments {
  Comments first, second, third, fourth;

  bool empty() const { return all_empty(first, second, third, fourth); }
};

// Source text that is kept as it stands, with the comments inside it.
struct RawText {
  std::string_view text;
  TextRange range;
  std::uint32_t col = 0;  // of its first byte, 1-based
};

// The comments and attributes around an item, a statement or an element of a list.
struct Surroundings {
  Comments leading_comments;
  Comments closing_comments;  // after it, before the `,` or the closer that follows
  base::ThinSpan<RawText> attributes;
  const Comment* trailing_comment = nullptr;  // optional
  const RawText* kept_text = nullptr;         // optional: an element of a list that a tolerant parse kept as text

  bool empty() const {
    return all_empty(leading_comments, closing_comments, attributes) && !trailing_comment && !kept_text;
  }
};

// What surrounds an item, a statement or an element of a list. A generated file has hundreds of thousands of them and
// nearly all have nothing around them, so a Meta is one word: a pointer to its surroundings, made only when there are
// any, whose lowest bits tell whether a blank line stands before it and, in a comma list, whether a `,` follows it. It
// reads the same either way.
class Meta {
 public:
  Meta() = default;
  explicit Meta(bool blank_before) : bits_(blank_before ? BlankBefore : 0) {}

  const Surroundings& operator*() const {
    const auto* const record = reinterpret_cast<const Surroundings*>(bits_ & ~Flags);
    return record ? *record : Nothing;
  }
  const Surroundings* operator->() const { return &**this; }

  // Before its first leading comment, else before its first token.
  bool blank_before() const { return (bits_ & BlankBefore) != 0; }

  // Of an element of a comma list: whether a `,` follows it.
  bool comma_after() const { return (bits_ & CommaAfter) != 0; }
  void set_comma_after(bool comma) { bits_ = comma ? bits_ | CommaAfter : bits_ & ~CommaAfter; }

  // Changes one of its surroundings. A record is never changed, since copies of a Meta share it: the new
  // surroundings go into a record of their own in `arena`, unless they are empty.
  template <class Field>
  void change(Field Surroundings::* field, Field value, base::Arena& arena) {
    if ((**this).*field == value) return;
    Surroundings changed = **this;
    changed.*field = value;
    const auto record = changed.empty() ? 0 : reinterpret_cast<std::uintptr_t>(arena.make(changed));
    bits_ = record | (bits_ & Flags);
  }

 private:
  static constexpr std::uintptr_t BlankBefore = 1;
  static constexpr std::uintptr_t CommaAfter = 2;
  static constexpr std::uintptr_t Flags = BlankBefore | CommaAfter;
  static_assert(alignof(Surroundings) > Flags);
  static constexpr Surroundings Nothing{};

  std::uintptr_t bits_ = 0;
};

static_assert(sizeof(Meta) == sizeof(void*));

struct Name {
  std::string_view text;
  TextRange range;
};

// `pkg::T`, `bus_if.master`, `top.u.blk`. The text has no blanks, except one after an escaped segment.
struct JoinedName {
  std::string_view text;
  TextRange range;
  List<Name> segments;
};

// The `: name` after `begin`, `end`, `endmodule` and the like, or the `name :` before an assertion or a coverpoint.
struct Label {
  std::optional<Name> name;
  Sparse<LabelComments> comments;  // around the colon
};

// The `cls ::` of `cls::method`.
struct ScopeSeg {
  Name name;
  Comments before, after;
};

// `rand`, `static`, `virtual`, ...
struct Qualifier {
  Kw word = Kw::None;
  Comments comments;  // after it
};

// An element of a comma list. A tolerant parse keeps one that it cannot read as text, `raw()`; the value is then
// empty. Such an element is rare, so its text is held among its surroundings.
template <class T>
struct ListElem {
  Meta meta;
  T value;

  static ListElem kept_as_text(const RawText* text, base::Arena& arena) {
    ListElem element;
    element.meta.change(&Surroundings::kept_text, text, arena);
    return element;
  }

  const RawText* raw() const { return meta->kept_text; }  // optional
  bool comma() const { return meta.comma_after(); }       // whether a `,` follows it
};

// The range that `parsed` returns; it is its own iterator.
template <class T>
class ParsedElems {
 public:
  explicit ParsedElems(List<ListElem<T>> rest) : rest_(rest) { skip_raw(); }

  ParsedElems begin() const { return *this; }
  std::nullptr_t end() const { return nullptr; }
  bool operator==(std::nullptr_t) const { return rest_.empty(); }
  const T& operator*() const { return rest_.front().value; }
  void operator++() {
    rest_ = rest_.subspan(1);
    skip_raw();
  }

 private:
  void skip_raw() {
    while (!rest_.empty() && rest_.front().raw()) rest_ = rest_.subspan(1);
  }

  List<ListElem<T>> rest_;
};

// `for (const AnsiPort& port : parsed(ports))` passes over the elements that were kept as text.
template <class T>
ParsedElems<T> parsed(List<ListElem<T>> elements) {
  return ParsedElems<T>(elements);
}
template <class T>
ParsedElems<T> parsed(PackedList<ListElem<T>> elements) {
  return ParsedElems<T>(elements);
}

// A directive or a macro use on a line of its own inside a list, or between an `if` branch and its `else`.
struct ListDirective {
  RawText text;
  Meta meta;
  std::size_t index = 0;  // of the element that it precedes
  bool comma = false;
};

// The kinds that stand among items, statements and the members of other bodies alike.

struct Directive {
  RawText text;
};

struct MacroCall {
  RawText text;
  bool has_semi = false;
};

// A construct that is opaque (`specify`), split by conditional directives, or beyond the grammar.
struct Verbatim {
  RawText text;
};

// What a tolerant parse skipped.
struct ErrorText {
  RawText text;
};

// A lone `;`.
struct Empty {};

struct Expr;
struct Stmt;
struct Item;

}  // namespace vlog_parser::ast
