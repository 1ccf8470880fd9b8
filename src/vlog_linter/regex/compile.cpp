#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_linter/regex.hpp"

namespace vlog_linter {
namespace regex {
namespace {

using base::fail;
using base::Result;
using Kind = Inst::Kind;
using Ranges = std::vector<CharRange>;

constexpr std::size_t MaxLength = 10'000;
constexpr int MaxNesting = 64;
constexpr char32_t LastChar = 0x10FFFF;

constexpr CharRange Digits[] = {{'0', '9'}};
constexpr CharRange WordChars[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
constexpr CharRange Spaces[] = {{'\t', '\r'}, {' ', ' '}};

std::string text_of(char32_t code) {
  std::string text;
  base::append_char(text, code);
  return text;
}

// `ranges` ascend, and leave a gap before each of them.
Ranges complement(std::span<const CharRange> ranges) {
  Ranges rest;
  char32_t next = 0;
  for (const CharRange range : ranges) {
    rest.push_back({next, range.low - 1});
    next = range.high + 1;
  }
  rest.push_back({next, LastChar});
  return rest;
}

Program one_of(Ranges ranges, bool negated = false) {
  return {Inst{.kind = Kind::Class, .negated = negated, .ranges = std::move(ranges)}};
}

void append(Program& program, Program tail) { std::ranges::move(tail, std::back_inserter(program)); }

std::int32_t length(const Program& program) { return static_cast<std::int32_t>(program.size()); }

Program zero_or_one(Program item) {
  item.insert(item.begin(), {.kind = Kind::Split, .distance = length(item) + 1});
  return item;
}

Program one_or_more(Program item) {
  item.push_back({.kind = Kind::Split, .distance = -length(item)});
  return item;
}

// Reads a pattern from left to right. Each step returns the piece of program for what it read.
class Compiler {
 public:
  explicit Compiler(std::string_view pattern) : rest_(pattern) {}

  Result<Program> whole_pattern() {
    Program program = TRY(alternation(0));
    if (at(')')) return fail("unmatched `)`");
    if (!rest_.empty()) return unexpected();
    program.push_back({.kind = Kind::Match});
    return program;
  }

 private:
  // `a|b|c`
  Result<Program> alternation(int depth) {
    Program program;
    std::vector<std::int32_t> exits;
    Program branch = TRY(sequence(depth));
    while (eat('|')) {
      branch.push_back({.kind = Kind::Jump});
      append(program, zero_or_one(std::move(branch)));
      exits.push_back(length(program) - 1);
      branch = TRY(sequence(depth));
    }
    append(program, std::move(branch));
    for (const std::int32_t exit : exits) program[exit].distance = length(program) - exit;
    return program;
  }

  Result<Program> sequence(int depth) {
    Program program;
    while (!rest_.empty() && !std::string_view("|)*+?{}]^$").contains(rest_.front())) {
      append(program, quantified(TRY(atom(depth))));
    }
    return program;
  }

  Program quantified(Program item) {
    if (eat('?')) return zero_or_one(std::move(item));
    if (eat('+')) return one_or_more(std::move(item));
    if (eat('*')) return zero_or_one(one_or_more(std::move(item)));
    return item;
  }

  Result<Program> atom(int depth) {
    if (eat('(')) return group(depth + 1);
    if (eat('[')) return bracket_class();
    if (eat('.')) return one_of({{'\n', '\n'}}, true);
    if (std::optional<Ranges> ranges = class_escape()) return one_of(std::move(*ranges));
    const char32_t code = TRY(single());
    return one_of({{code, code}});
  }

  // After the `(`.
  Result<Program> group(int depth) {
    if (depth > MaxNesting) return fail(fmt::format("pattern nesting too deep (limit {})", MaxNesting));
    Program program = TRY(alternation(depth));
    if (rest_.empty()) return fail("unclosed `(`");
    if (!eat(')')) return unexpected();
    return program;
  }

  // After the `[`.
  Result<Program> bracket_class() {
    const bool negated = eat('^');
    Ranges ranges;
    while (!eat(']')) {
      if (rest_.empty()) return fail("unclosed `[`");
      std::ranges::copy(TRY(class_member()), std::back_inserter(ranges));
    }
    if (ranges.empty()) return fail("empty character class");
    return one_of(std::move(ranges), negated);
  }

  // `a`, `a-z` or `\d`
  Result<Ranges> class_member() {
    constexpr const char* EscapeAsBound = "a class escape cannot bound a range";
    if (std::optional<Ranges> ranges = class_escape()) {
      if (eat_joining_dash()) return fail(EscapeAsBound);
      return std::move(*ranges);
    }
    const char32_t low = TRY(single());
    if (!eat_joining_dash()) return Ranges{{low, low}};
    if (class_escape()) return fail(EscapeAsBound);
    const char32_t high = TRY(single());
    if (high < low) return fail(fmt::format("range `{}-{}` runs backwards", text_of(low), text_of(high)));
    return Ranges{{low, high}};
  }

  // The `-` of `[a-]` is the character itself.
  bool eat_joining_dash() { return rest_.size() > 1 && rest_[1] != ']' && eat('-'); }

  // `\d`, `\w`, `\s`, or one of them in upper case for all other characters.
  std::optional<Ranges> class_escape() {
    if (!at('\\') || rest_.size() < 2) return std::nullopt;
    const char letter = rest_[1];
    std::span<const CharRange> ranges;
    if (base::to_lower(letter) == 'd') ranges = Digits;
    if (base::to_lower(letter) == 'w') ranges = WordChars;
    if (base::to_lower(letter) == 's') ranges = Spaces;
    if (ranges.empty()) return std::nullopt;
    rest_.remove_prefix(2);
    return base::is_upper(letter) ? complement(ranges) : Ranges(ranges.begin(), ranges.end());
  }

  // One character, plain or escaped.
  Result<char32_t> single() {
    if (at('[')) return unexpected();
    if (!eat('\\')) return take();
    if (rest_.empty()) return fail("pattern ends in a backslash");
    if (eat('t')) return '\t';
    if (eat('n')) return '\n';
    if (eat('r')) return '\r';
    if (base::is_alphanumeric(rest_.front())) return fail(fmt::format("unknown escape `\\{}`", rest_.front()));
    return take();
  }

  std::unexpected<std::string> unexpected() const { return fail(fmt::format("unexpected `{}`", rest_.front())); }

  bool at(char c) const { return rest_.starts_with(c); }
  bool eat(char c) { return base::consume_prefix(rest_, {&c, 1}); }

  char32_t take() {
    const base::DecodedChar next = base::decode_char(rest_);
    rest_.remove_prefix(next.size);
    return next.code;
  }

  std::string_view rest_;
};

// Every match is of the whole text, so `^` and `$` around a pattern add nothing.
std::string_view without_anchors(std::string_view pattern) {
  base::consume_prefix(pattern, "^");
  std::string_view body = pattern;
  if (!base::consume_suffix(body, "$")) return pattern;
  const std::size_t backslashes = body.size() - (body.find_last_not_of('\\') + 1);
  return backslashes % 2 == 0 ? body : pattern;
}

}  // namespace
}  // namespace regex

base::Result<Regex> Regex::compile(std::string_view pattern) {
  if (base::count_chars(pattern) > regex::MaxLength) {
    return base::fail(fmt::format("pattern too long (limit {} characters)", regex::MaxLength));
  }
  return Regex(TRY(regex::Compiler(regex::without_anchors(pattern)).whole_pattern()));
}

}  // namespace vlog_linter
