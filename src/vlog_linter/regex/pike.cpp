#include <algorithm>
#include <array>
#include <span>

#include "base/utf8.hpp"
#include "vlog_linter/regex.hpp"

namespace vlog_linter {
namespace regex {
namespace {

bool consumes(const Inst& inst, char32_t code) {
  const auto holds = [code](CharRange range) { return range.low <= code && code <= range.high; };
  return inst.kind == Inst::Kind::Class && std::ranges::any_of(inst.ranges, holds) != inst.negated;
}

// Follows all paths through a program at once, one character at a time. A thread is the index of the
// instruction that one path has reached.
class Machine {
 public:
  static constexpr std::size_t CellsPerInst = 3;

  Machine(const Program& program, std::span<std::size_t> cells)
      : program_(program),
        marks_(cells.first(program.size())),
        current_(cells.subspan(program.size(), program.size())),
        next_(cells.subspan(2 * program.size(), program.size())) {
    std::ranges::fill(marks_, 0);
  }

  bool is_match(std::string_view text) {
    add(0);
    while (true) {
      follow_branches();
      if (text.empty()) return marks_.back() == generation_;
      const base::DecodedChar next = base::decode_char(text);
      text.remove_prefix(next.size);
      consume(next.code);
      if (next_count_ == 0) return false;
    }
  }

 private:
  // An instruction gets one thread per character, which bounds the work and ends loops such as `(a*)*`.
  void add(std::size_t thread) {
    if (std::exchange(marks_[thread], generation_) != generation_) next_[next_count_++] = thread;
  }

  // The list is its own work list: what `add` appends is looked at in turn.
  void follow_branches() {
    for (std::size_t i = 0; i < next_count_; ++i) {
      const std::size_t thread = next_[i];
      const Inst& inst = program_[thread];
      if (inst.kind == Inst::Kind::Split) add(thread + 1);
      if (inst.kind == Inst::Kind::Split || inst.kind == Inst::Kind::Jump) add(thread + inst.distance);
    }
  }

  void consume(char32_t code) {
    std::swap(current_, next_);
    ++generation_;
    for (const std::size_t thread : current_.first(std::exchange(next_count_, 0))) {
      if (consumes(program_[thread], code)) add(thread + 1);
    }
  }

  const Program& program_;
  std::span<std::size_t> marks_;  // for each instruction, the last generation that reached it
  std::span<std::size_t> current_;
  std::span<std::size_t> next_;
  std::size_t next_count_ = 0;
  std::size_t generation_ = 1;
};

}  // namespace
}  // namespace regex

bool Regex::is_match(std::string_view text) const {
  // The naming rules match every declared name, so a pattern of ordinary size runs without allocating.
  std::array<std::size_t, 128 * regex::Machine::CellsPerInst> on_stack;
  const std::size_t cells = program_.size() * regex::Machine::CellsPerInst;
  if (cells <= on_stack.size()) return regex::Machine(program_, on_stack).is_match(text);
  std::vector<std::size_t> on_heap(cells);
  return regex::Machine(program_, on_heap).is_match(text);
}

}  // namespace vlog_linter
