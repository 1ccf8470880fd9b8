// JSON as both servers speak it: a strict reader and one canonical writer over nlohmann's value type.
//
// Objects keep their members in ascending byte order of the keys, so what is written never depends on the order
// in which a value was built. Numbers keep their class: an integer is `number_integer` (negative) or
// `number_unsigned`, and a number written with a fraction or an exponent is `number_float`, so `80.0` is no integer.
//
// Values come from outside: read them with the checked accessors below or with `is_...()` first, never with
// `at` or `get`, which throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace json {

using Json = nlohmann::json;

// Deeper arrays and objects are refused, so that reading, copying and destroying a value stay shallow.
inline constexpr int MaxDepth = 128;

struct ParseError {
  std::string message;
  std::uint32_t line;    // 1-based
  std::uint32_t column;  // 1-based, in bytes

  // "{message} at line {line} column {column}"
  std::string describe() const;
};

// One whole value, with nothing but white space around it. The text must be UTF-8; in strings, a surrogate pair
// escaped as two `\u` makes one character and a lone surrogate becomes U+FFFD. A repeated key keeps its last value.
base::Result<Json, ParseError> parse(std::string_view text);

// Compact, keys in ascending byte order, non-ASCII characters as they are, control characters escaped, and bytes
// that are not UTF-8 (as in file names) as U+FFFD. Integers have no fraction or exponent; floats are written in
// the shortest form that reads back as the same number, with a fraction when they are whole (`80.0`).
std::string write(const Json& value);
void write_to(std::string& target, const Json& value);

// The member `key` of an object, or none when `value` is no object or has no such member.
const Json* member(const Json& value, std::string_view key);

}  // namespace json
