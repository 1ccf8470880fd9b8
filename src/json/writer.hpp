// Canonical JSON text written straight from typed values, with no tree between: byte for byte what `json::write`
// gives for the tree of the same value. The caller gives an object's members in ascending byte order of their keys,
// as a tree keeps them.
//
//   json::Writer writer;
//   writer.begin_object();
//   writer.key("line");
//   writer.integer(4);
//   writer.end_object();
//   std::string text = std::move(writer).take();  // {"line":4}
//
// A `CanonicalWriter` writes into the bytes of a value that stands for its text (`canonical`), which takes them over
// as they are: a big answer is written once, and never copied on its way into the value that is sent.
#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/json.hpp"

namespace json {

// A canonical text left where it stands, to be sent in its place among the bytes written around it.
struct Borrowed {
  std::size_t at;  // the offset in the written bytes where it is set in
  std::string_view text;
};

// `Bytes` holds the text: a `std::string`, or the byte vector of a binary value.
template <class Bytes>
class BasicWriter {
 public:
  BasicWriter() = default;
  // Appends to what `text` holds already.
  explicit BasicWriter(Bytes text) : text_(std::move(text)), size_(text_.size()) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // The next member's key; its value follows.
  void key(std::string_view name);
  // The same for a key that needs no escape, being printable ASCII without `"` or `\`, as a record's member
  // names are (`is_plain`).
  void plain_key(std::string_view name) {
    separate();
    char* at = room(name.size() + 3);
    *at = '"';
    std::memcpy(at + 1, name.data(), name.size());
    std::memcpy(at + 1 + name.size(), "\":", 2);
    size_ += name.size() + 3;
    first_ = true;
  }

  void null() { atom("null"); }
  void boolean(bool value) { atom(value ? "true" : "false"); }
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  void integer(Integer value) {
    separate();
    char* at = room(24);
    size_ = static_cast<std::size_t>(std::to_chars(at, at + 24, value).ptr - chars());
  }
  void string(std::string_view text);
  // A whole tree, written as `json::write` writes it.
  void value(const Json& value);
  // A value's canonical text, as it stands.
  void canonical(std::string_view text) {
    if (borrowed_ && text.size() >= borrow_from_) return borrow(text);
    atom(text);
  }
  // From here on, a canonical text of `at_least` bytes or more is not copied but noted in `borrowed`, so that the
  // value it stands for must outlive what is written.
  void borrow_canonical(std::vector<Borrowed>& borrowed, std::size_t at_least) {
    borrowed_ = &borrowed;
    borrow_from_ = at_least;
  }

  // Room for `bytes` more, so that a text whose size is known about ahead is neither grown nor copied. No page of
  // it is touched before it is written.
  void reserve(std::size_t bytes) {
    if constexpr (std::is_same_v<Bytes, std::string>) {
      room(bytes);
    } else {
      text_.reserve(size_ + bytes);
    }
  }

  std::string_view text() const { return {reinterpret_cast<const char*>(text_.data()), size_}; }
  Bytes take() && {
    text_.resize(size_);
    return std::move(text_);
  }

 private:
  char* chars() { return reinterpret_cast<char*>(text_.data()); }
  // Room for `count` more bytes at the end of the text; the text grows by doubling, so that appending is a copy.
  char* room(std::size_t count) {
    if (text_.size() - size_ < count) grow(count);
    return chars() + size_;
  }
  void grow(std::size_t count);
  void put(char c) {
    *room(1) = c;
    ++size_;
  }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  // A value or a key that is not the first of its array or object is set off by a comma.
  void separate() {
    if (!first_) put(',');
    first_ = false;
  }
  void atom(std::string_view text) {
    separate();
    put(text);
  }
  void open(char bracket) {
    separate();
    put(bracket);
    first_ = true;
  }
  void close(char bracket) {
    put(bracket);
    first_ = false;
  }
  void quoted(std::string_view text);
  void borrow(std::string_view text) {
    separate();
    borrowed_->push_back({size_, text});
  }

  // Written up to `size_`; what lies beyond is room.
  Bytes text_;
  std::size_t size_ = 0;
  bool first_ = true;
  std::vector<Borrowed>* borrowed_ = nullptr;
  std::size_t borrow_from_ = 0;
};

using Writer = BasicWriter<std::string>;
using CanonicalWriter = BasicWriter<Json::binary_t::container_type>;
extern template class BasicWriter<std::string>;
extern template class BasicWriter<Json::binary_t::container_type>;

// Printable ASCII but `"` and `\`: a byte that stands for itself inside a string's quotes.
constexpr bool is_plain_byte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// A string written as it stands between its quotes.
constexpr bool is_plain(std::string_view text) { return std::ranges::all_of(text, is_plain_byte); }

// A value that stands for the one whose canonical text `text` is: `write` copies it as it stands, so that a big
// answer is written once, straight from its records. It has no members to read; it is only sent.
Json canonical(std::string_view text);
// The value whose canonical text `writer` wrote, holding the very bytes it wrote them into.
Json canonical(CanonicalWriter&& writer);
// The text of a value made by `canonical`, or none for any other value.
std::optional<std::string_view> canonical_text(const Json& value);

// A text that goes out in pieces one after another: the bytes written, with the big canonical texts of the values
// written borrowed where they stand instead of copied in among them. The values must outlive it.
struct PiecedText {
  std::string written;
  std::vector<Borrowed> borrowed;  // ascending by offset

  std::size_t size() const;
  // The pieces in order; none is empty.
  std::vector<std::string_view> pieces() const;
  // The whole text in one.
  std::string joined() const;
};

// `json::write_to(target.written, value)`, but for each canonical text of `at_least` bytes or more in `value`,
// which `target` borrows.
void write_to(PiecedText& target, const Json& value, std::size_t at_least);

}  // namespace json
