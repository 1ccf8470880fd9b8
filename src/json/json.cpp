#include "json/json.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/core.h>

#include "base/utf8.hpp"
#include "json/writer.hpp"

namespace json {
namespace {

using base::fail;
using base::Result;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Result<Json, ParseError> whole() {
    skip_blanks();
    Json value = TRY(read_value(0));
    skip_blanks();
    if (at_ < text_.size()) return error("trailing characters");
    return value;
  }

 private:
  Result<Json, ParseError> read_value(int depth) {
    if (at_ == text_.size()) return error("EOF while parsing a value");
    switch (text_[at_]) {
      case '{':
        return read_object(depth + 1);
      case '[':
        return read_array(depth + 1);
      case '"':
        return Json(TRY(read_string()));
      case 't':
        return read_word("true", Json(true));
      case 'f':
        return read_word("false", Json(false));
      case 'n':
        return read_word("null", Json(nullptr));
      default:
        return read_number();
    }
  }

  Result<Json, ParseError> read_object(int depth) {
    if (depth > MaxDepth) return error("recursion limit exceeded");
    ++at_;
    Json object = Json::object();
    skip_blanks();
    if (take('}')) return object;
    while (true) {
      skip_blanks();
      if (at_ == text_.size()) return error("EOF while parsing an object");
      if (text_[at_] != '"') return error("key must be a string");
      std::string key = TRY(read_string());
      skip_blanks();
      if (!take(':')) return error(at_ == text_.size() ? "EOF while parsing an object" : "expected `:`");
      skip_blanks();
      Json value = TRY(read_value(depth));
      // The last of repeated keys wins.
      object[std::move(key)] = std::move(value);
      skip_blanks();
      if (take('}')) return object;
      if (!take(',')) return error(at_ == text_.size() ? "EOF while parsing an object" : "expected `,` or `}`");
    }
  }

  Result<Json, ParseError> read_array(int depth) {
    if (depth > MaxDepth) return error("recursion limit exceeded");
    ++at_;
    Json array = Json::array();
    skip_blanks();
    if (take(']')) return array;
    while (true) {
      skip_blanks();
      array.push_back(TRY(read_value(depth)));
      skip_blanks();
      if (take(']')) return array;
      if (!take(',')) return error(at_ == text_.size() ? "EOF while parsing a list" : "expected `,` or `]`");
    }
  }

  Result<Json, ParseError> read_word(std::string_view word, Json value) {
    if (!text_.substr(at_).starts_with(word)) return error("expected value");
    at_ += word.size();
    return value;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  Result<Json, ParseError> read_number() {
    const std::size_t start = at_;
    take('-');
    if (take('0')) {
    } else if (digits() == 0) {
      at_ = start;
      return error("expected value");
    }
    bool whole = true;
    if (take('.')) {
      whole = false;
      if (digits() == 0) return error("invalid number");
    }
    if (take('e') || take('E')) {
      whole = false;
      if (!take('+')) take('-');
      if (digits() == 0) return error("invalid number");
    }
    const std::string_view spelling = text_.substr(start, at_ - start);
    if (whole) {
      if (std::optional<Json> integer = read_integer(spelling)) return *std::move(integer);
    }
    // from_chars ignores the locale.
    double number = 0;
    const auto [end, status] = std::from_chars(spelling.data(), spelling.data() + spelling.size(), number);
    if (status != std::errc() || end != spelling.data() + spelling.size()) {
      at_ = start;
      return error("number out of range");
    }
    return Json(number);
  }

  // None when the integer does not fit 64 bits; it is then read as a float.
  static std::optional<Json> read_integer(std::string_view spelling) {
    const char* first = spelling.data();
    const char* last = first + spelling.size();
    if (spelling.starts_with('-')) {
      std::int64_t number = 0;
      const auto [end, status] = std::from_chars(first, last, number);
      if (status == std::errc() && end == last) return Json(number);
      return std::nullopt;
    }
    std::uint64_t number = 0;
    const auto [end, status] = std::from_chars(first, last, number);
    if (status == std::errc() && end == last) return Json(number);
    return std::nullopt;
  }

  std::size_t digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ - start;
  }

  Result<std::string, ParseError> read_string() {
    ++at_;  // the opening quote
    std::string text;
    while (true) {
      const std::size_t run = at_;
      while (at_ < text_.size() && is_plain_byte(text_[at_])) ++at_;
      text.append(text_.substr(run, at_ - run));
      if (at_ == text_.size()) return error("EOF while parsing a string");
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return text;
      }
      if (c == '\\') {
        TRY(read_escape(text));
      } else if (static_cast<unsigned char>(c) < 0x20) {
        return error("control character (\\u0000-\\u001F) found while parsing a string");
      } else {
        const base::DecodedChar decoded = base::decode_char(text_.substr(at_));
        if (!decoded.valid) return error("invalid UTF-8");
        text.append(text_.substr(at_, decoded.size));
        at_ += decoded.size;
      }
    }
  }

  Result<void, ParseError> read_escape(std::string& text) {
    ++at_;  // the backslash
    if (at_ == text_.size()) return error("EOF while parsing a string");
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        text += c;
        return {};
      case 'b':
        text += '\b';
        return {};
      case 'f':
        text += '\f';
        return {};
      case 'n':
        text += '\n';
        return {};
      case 'r':
        text += '\r';
        return {};
      case 't':
        text += '\t';
        return {};
      case 'u':
        base::append_char(text, TRY(read_escaped_char()));
        return {};
      default:
        --at_;
        return error("invalid escape");
    }
  }

  // After `\u`: one character, joining a surrogate pair; a surrogate without its partner is U+FFFD.
  Result<char32_t, ParseError> read_escaped_char() {
    const char32_t first = TRY(read_hex4());
    if (first >= 0xDC00 && first <= 0xDFFF) return base::ReplacementChar;
    if (first < 0xD800 || first > 0xDBFF) return first;
    if (!text_.substr(at_).starts_with("\\u")) return base::ReplacementChar;
    const std::size_t second_at = at_;
    at_ += 2;
    const char32_t second = TRY(read_hex4());
    if (second >= 0xDC00 && second <= 0xDFFF) return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    // The second escape is read again on its own.
    at_ = second_at;
    return base::ReplacementChar;
  }

  Result<char32_t, ParseError> read_hex4() {
    char32_t code = 0;
    for (int i = 0; i < 4; ++i, ++at_) {
      if (at_ == text_.size()) return error("EOF while parsing a string");
      const char c = text_[at_];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return error("invalid escape");
      code = code << 4 | static_cast<char32_t>(digit);
    }
    return code;
  }

  bool take(char c) {
    if (at_ == text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  void skip_blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  std::unexpected<ParseError> error(std::string message) const {
    const std::string_view before = text_.substr(0, at_);
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? at_ : at_ - line_start - 1;
    return fail(ParseError{
        .message = std::move(message),
        .line = static_cast<std::uint32_t>(std::ranges::count(before, '\n') + 1),
        .column = static_cast<std::uint32_t>(column + 1),
    });
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::string ParseError::describe() const { return fmt::format("{} at line {} column {}", message, line, column); }

Result<Json, ParseError> parse(std::string_view text) { return Reader(text).whole(); }

namespace {

// The subtype that marks a binary value as a value's canonical text.
constexpr std::uint64_t CanonicalSubtype = 0x4a534f4e;

// What nlohmann's writer gives for any value, as the reference for every case the writer leaves to it.
std::string written_by_library(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The escapes of a string that the writer writes itself; a byte without one here is printable ASCII, or is left
// to the library with the whole string.
constexpr std::string_view short_escape(char c) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    default:
      return {};
  }
}

// Whether any of eight bytes may be other than plain: one that is below 0x20, has its high bit set, or is `"` or
// `\`. It may say so of a plain word too, never the other way round.
constexpr bool may_hold_special(std::uint64_t word) {
  constexpr std::uint64_t Ones = 0x0101010101010101;
  constexpr std::uint64_t High = 0x8080808080808080;
  const auto has_below = [](std::uint64_t bytes, std::uint64_t bound) {
    return (bytes - Ones * bound) & ~bytes & High;
  };
  return ((word & High) | has_below(word, 0x20) | has_below(word ^ (Ones * '"'), 1) |
          has_below(word ^ (Ones * '\\'), 1)) != 0;
}

// The number of plain bytes at the start of `text`, tested eight at a time.
std::size_t plain_run(std::string_view text) {
  std::size_t at = 0;
  for (std::uint64_t word = 0; at + sizeof word <= text.size(); at += sizeof word) {
    std::memcpy(&word, text.data() + at, sizeof word);
    if (may_hold_special(word)) break;
  }
  while (at < text.size() && is_plain_byte(text[at])) ++at;
  return at;
}

}  // namespace

std::string write(const Json& value) {
  Writer writer;
  writer.value(value);
  return std::move(writer).take();
}

void write_to(std::string& target, const Json& value) {
  Writer writer(std::move(target));
  writer.value(value);
  target = std::move(writer).take();
}

std::size_t PiecedText::size() const {
  std::size_t size = written.size();
  for (const Borrowed& piece : borrowed) size += piece.text.size();
  return size;
}

std::vector<std::string_view> PiecedText::pieces() const {
  std::vector<std::string_view> pieces;
  pieces.reserve(2 * borrowed.size() + 1);
  const std::string_view bytes = written;
  std::size_t copied = 0;
  const auto add = [&](std::string_view piece) {
    if (!piece.empty()) pieces.push_back(piece);
  };
  for (const Borrowed& piece : borrowed) {
    add(bytes.substr(copied, piece.at - copied));
    add(piece.text);
    copied = piece.at;
  }
  add(bytes.substr(copied));
  return pieces;
}

std::string PiecedText::joined() const {
  std::string text;
  text.reserve(size());
  for (const std::string_view piece : pieces()) text += piece;
  return text;
}

void write_to(PiecedText& target, const Json& value, std::size_t at_least) {
  Writer writer(std::move(target.written));
  writer.borrow_canonical(target.borrowed, at_least);
  writer.value(value);
  target.written = std::move(writer).take();
}

Json canonical(std::string_view text) {
  CanonicalWriter writer;
  writer.canonical(text);
  return canonical(std::move(writer));
}

Json canonical(CanonicalWriter&& writer) {
  // `Json::binary` marks the value binary before it allocates the bytes' holder, and a failed allocation leaves
  // it to be destroyed without one. Made this way, a value that cannot be made is never there.
  Json value(Json::value_t::binary);
  value.get_binary() = Json::binary_t(std::move(writer).take(), CanonicalSubtype);
  return value;
}

std::optional<std::string_view> canonical_text(const Json& value) {
  if (!value.is_binary()) return std::nullopt;
  const Json::binary_t& bytes = value.get_binary();
  if (!bytes.has_subtype() || bytes.subtype() != CanonicalSubtype) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

template <class Bytes>
void BasicWriter<Bytes>::key(std::string_view name) {
  separate();
  quoted(name);
  put(':');
  first_ = true;
}

template <class Bytes>
void BasicWriter<Bytes>::string(std::string_view text) {
  separate();
  quoted(text);
}

// Runs of printable ASCII go in as blocks. Other characters, and bytes that are no UTF-8 (written as U+FFFD), are
// rare enough in names and messages to leave the whole string to the library.
template <class Bytes>
void BasicWriter<Bytes>::quoted(std::string_view text) {
  const std::size_t start = size_;
  put('"');
  for (std::string_view rest = text;;) {
    const std::size_t run = plain_run(rest);
    put(rest.substr(0, run));
    if (run == rest.size()) break;
    const std::string_view escape = short_escape(rest[run]);
    if (escape.empty()) {
      size_ = start;
      put(written_by_library(Json(text)));
      return;
    }
    put(escape);
    rest.remove_prefix(run + 1);
  }
  put('"');
}

// Doubling, and leaving the new room of a string unset: it is written before it is read. A byte vector cannot leave
// its room unset, so it sets it a little ahead of the writing, inside what was reserved, and doubles beyond that.
template <class Bytes>
void BasicWriter<Bytes>::grow(std::size_t count) {
  if constexpr (std::is_same_v<Bytes, std::string>) {
    const std::size_t size = std::max(2 * text_.size(), size_ + count + 256);
    text_.resize_and_overwrite(size, [](char*, std::size_t room) { return room; });
  } else {
    constexpr std::size_t Ahead = 4096;
    const std::size_t wanted = size_ + count;
    text_.resize(wanted <= text_.capacity() ? std::min(text_.capacity(), wanted + Ahead) : wanted);
  }
}

// Writes the structure, the integers and the plain strings itself, a server's answers being mostly those, and
// leaves floats and every other string to the library, so that the text is the library's byte for byte.
template <class Bytes>
void BasicWriter<Bytes>::value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return null();
    case Json::value_t::boolean:
      return boolean(value.get_ref<const Json::boolean_t&>());
    case Json::value_t::number_integer:
      return integer(value.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return integer(value.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::string:
      return string(value.get_ref<const Json::string_t&>());
    case Json::value_t::array:
      begin_array();
      for (const Json& element : value.get_ref<const Json::array_t&>()) this->value(element);
      return end_array();
    case Json::value_t::object:
      begin_object();
      for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
        key(name);
        this->value(member);
      }
      return end_object();
    case Json::value_t::binary:
      if (const std::optional<std::string_view> text = canonical_text(value)) return canonical(*text);
      return atom(written_by_library(value));
    default:
      return atom(written_by_library(value));
  }
}

template class BasicWriter<std::string>;
template class BasicWriter<Json::binary_t::container_type>;

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace json
