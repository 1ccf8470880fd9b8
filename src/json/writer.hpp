// Canonical JSON text written straight from typed values, with no tree between: byte for byte what `json::write`
// gives for the tree of the same value. The caller gives an object's members in ascending byte order of their keys,
// as a tree keeps them.
//
//   json::Writer writer;
//   writer.begin_object();
//   writer.key("line");
//   writer.integer(4);
//   writer.end_object();
//   std::string text = std::move(writer).text();  // {"line":4}
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace json {

class Writer {
 public:
  Writer() = default;
  // Appends to what `text` holds already.
  explicit Writer(std::string text) : text_(std::move(text)) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // The next member's key; its value follows.
  void key(std::string_view name);

  void null() { atom("null"); }
  void boolean(bool value) { atom(value ? "true" : "false"); }
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  void integer(Integer value) {
    separate();
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    text_.append(digits, end);
  }
  void string(std::string_view text);
  // A whole tree, written as `json::write` writes it.
  void value(const Json& value);
  // A value's canonical text, as it stands.
  void canonical(std::string_view text) { atom(text); }

  const std::string& text() const& { return text_; }
  std::string text() && { return std::move(text_); }

 private:
  // A value or a key that is not the first of its array or object is set off by a comma.
  void separate() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  void atom(std::string_view text) {
    separate();
    text_.append(text);
  }
  void open(char bracket) {
    separate();
    text_ += bracket;
    first_ = true;
  }
  void close(char bracket) {
    text_ += bracket;
    first_ = false;
  }
  void quoted(std::string_view text);

  std::string text_;
  bool first_ = true;
};

// A value that stands for the one whose canonical text `text` is: `write` copies it as it stands, so that a big
// answer is written once, straight from its records. It has no members to read; it is only sent.
Json canonical(std::string_view text);
// The text of a value made by `canonical`, or none for any other value.
std::optional<std::string_view> canonical_text(const Json& value);

}  // namespace json
