// Formats a whole text. See range.hpp and selection.hpp for a part of one.
//
// Every function of this library is pure and re-entrant. A result that differs from its input is verified before it is
// returned, and any doubt refuses all of it.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "vlog_formatter/fence.hpp"
#include "vlog_formatter/style.hpp"
#include "vlog_formatter/verify.hpp"
#include "vlog_parser/parser.hpp"

namespace vlog_formatter {

struct SelectionError {
  std::string message;
};

// Why a text was not formatted: its own syntax, a failed verification, or a selection that cannot be laid out alone.
struct FormatError {
  std::variant<vlog_parser::Error, VerificationError, SelectionError> cause;

  // Not explicit, so that TRY passes each of them up.
  FormatError(vlog_parser::Error error) : cause(std::move(error)) {}
  FormatError(VerificationError error) : cause(std::move(error)) {}
  FormatError(SelectionError error) : cause(std::move(error)) {}

  std::string to_string() const;
};

using Formatted = base::Result<std::string, FormatError>;

// The one call for a whole file. Under `config.automatic` it takes the preset that is closest to the text.
Formatted format_text(std::string_view text, const Config& config);
// The same for a text that stays as it is during the call: it is lexed where it stands instead of copied.
Formatted format_text_in_place(const std::string& text, const Config& config);

// A formatted text, and whether it differs from its input.
struct Reformatted {
  std::string text;
  bool changed = false;
};

// The same for a text that the call is given, for a caller that wants only the output and whether it changed: the
// input is let go once the output is known to hold the same tokens, before the output is parsed and rendered again.
base::Result<Reformatted, FormatError> format_text_taken(std::string text, const Config& config);

// The steps of `format_text`, for those who render one parse several times.

struct ParsedSource {
  vlog_parser::TokenList tokens;  // what an output is compared with
  vlog_parser::ast::SourceFile file;
  std::vector<fence::Region> regions;

  std::string_view text() const { return file.text(); }
};

base::Result<ParsedSource, vlog_parser::Error> parse_once(std::string_view text);

// Not yet verified. Ignores `config.automatic`.
std::string render(const Config& config, const ParsedSource& parsed);

// The parse of an output that has kept every token and comment of the input.
base::Result<ParsedSource, VerificationError> parse_output(const ParsedSource& input, std::string_view output);

// The output must pass `parse_output`, and render to itself.
Verified verify_rendered(const Config& config, const ParsedSource& parsed, std::string_view output);

}  // namespace vlog_formatter
