// The `include directives of a text, found without lexing it, so that a file that does not lex still has them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/span.hpp"

namespace tarvex_server::state::includes {

struct Include {
  std::string name;  // between the delimiters
  bool angled = false;
  vlog_parser::TextRange name_range;  // from the opening delimiter to just after the closing one
  vlog_parser::TextRange range;       // of the whole directive

  friend bool operator==(const Include&, const Include&) = default;
};

// In text order. Directives inside comments and strings do not count, and neither does one without a name.
std::vector<Include> scan(std::string_view text);

}  // namespace tarvex_server::state::includes
