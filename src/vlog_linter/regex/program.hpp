// What a pattern is compiled to: the instructions of a nondeterministic automaton.
#pragma once

#include <cstdint>
#include <vector>

namespace vlog_linter::regex {

// Both ends are included.
struct CharRange {
  char32_t low;
  char32_t high;
};

struct Inst {
  enum class Kind : std::uint8_t {
    Class,  // consumes one character; a literal and `.` are classes too
    Split,  // goes on both at the next instruction and at `distance`
    Jump,
    Match,
  };

  Kind kind;
  bool negated = false;
  std::int32_t distance = 0;  // from this instruction, so that a piece of a program can stand anywhere
  std::vector<CharRange> ranges;
};

// It starts at its first instruction, and its last is the only `Match`.
using Program = std::vector<Inst>;

}  // namespace vlog_linter::regex
