// The macros that a file defines and undefines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer.hpp"

namespace vlog_parser {

enum class DefineKind : std::uint8_t { Define, Undef };

struct Define {
  std::string name;
  std::string body;                                // trimmed, its continuation lines joined
  std::optional<std::vector<std::string>> params;  // each with its `= default`
  TextRange range;
  TextRange name_range;
  DefineKind kind = DefineKind::Define;

  friend bool operator==(const Define&, const Define&) = default;
};

struct DefineTable {
  std::vector<Define> entries;  // in source order

  // The last definition of `name`, even when it is undefined later.
  const Define* latest(std::string_view name) const;
};

DefineTable collect_defines(const TokenList& tokens);

// Whether a text that starts with a backtick is a directive rather than a macro use.
bool is_directive(std::string_view text);

// The word after the backtick: "ifdef" for "`ifdef A".
std::string_view directive_word(std::string_view directive);

// `ifdef`, `ifndef`, `elsif`, `else` or `endif`.
bool is_conditional_word(std::string_view word);

// Removes each backslash that ends a line, together with that line break.
std::string join_continuations(std::string_view text);

}  // namespace vlog_parser
