// Which design units are closed by their own end keyword. A tolerant reading stops a unit's body at the next
// `module` because one more often means a missing `endmodule`; a unit that nests another and still ends after it
// is read whole, as the strict reading would.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "vlog_parser/token.hpp"

namespace vlog_parser::parser {

class UnitEnds {
 public:
  explicit UnitEnds(std::span<const Token> tokens) : tokens_(tokens) {}

  // Whether `opener` begins a module, macromodule, program or interface whose end keyword comes later.
  bool is_closed(const Token& opener) {
    if (!matched_) match_all();
    return std::ranges::binary_search(closed_, static_cast<std::uint32_t>(&opener - tokens_.data()));
  }

 private:
  void match_all();

  std::span<const Token> tokens_;
  bool matched_ = false;
  std::vector<std::uint32_t> closed_;  // token indexes of the closed openers, ascending; built on first use
};

// The end keyword of the unit that `token` begins, or `Kw::None` when it begins none.
Kw unit_closer(std::span<const Token> tokens, std::uint32_t index);

}  // namespace vlog_parser::parser
