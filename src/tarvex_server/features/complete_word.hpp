// The word being completed and the access path typed before it: `a.b[2].c.` or `p::q::`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_server::features::completion::word {

enum class Access : std::uint8_t { None, Dotted, Scoped };

struct Spine {
  std::string head;                   // `a`, or `p::q` for a scoped path
  std::vector<std::string> segments;  // the further ones of a dotted path

  friend bool operator==(const Spine&, const Spine&) = default;
};

struct Word {
  std::string prefix;  // from the start to the caret
  std::uint32_t start = 0;
  bool after_backtick = false;
  bool blank_head = false;  // only blanks before it on its line
  bool after_else = false;  // only `end`, `else` or `end else` before it on its line
  std::optional<Spine> spine;
  Access access = Access::None;

  // Where the replaced text starts: the backtick of a macro name, else the word.
  std::uint32_t anchor() const { return after_backtick ? start - 1 : start; }
};

bool is_ident_char(char c);

Word at(std::string_view text, std::uint32_t caret);

}  // namespace tarvex_server::features::completion::word
