// The proof that formatting changed nothing but layout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "vlog_parser/lexer.hpp"

namespace vlog_parser {
struct Error;
namespace ast {
struct SourceFile;
}
}  // namespace vlog_parser

namespace vlog_formatter {

struct VerificationError {
  enum class Kind : std::uint8_t {
    Lex,            // the input or the output does not lex
    Parse,          // the output does not parse
    Diverged,       // a token or a comment was lost, added, changed or moved
    NotIdempotent,  // formatting the output changes it again
  };

  Kind kind = Kind::Diverged;
  std::string message;  // all that is shown
  std::optional<std::uint32_t> line;
  std::optional<std::uint32_t> col;

  static VerificationError unreadable_output(const vlog_parser::Error& error);
};

using Verified = base::Result<void, VerificationError>;

// Whether both hold the same tokens and comments in the same order. The later lines of a comment or a directive
// may be indented differently. Neither text needs to parse.
Verified verify_equivalence(std::string_view input, std::string_view output);
// The same for an input that is already lexed. It gives the tokens of the output, in `room` if that holds them. With
// the input's tree, a comment that would move is told which statement or item to stand before instead.
base::Result<vlog_parser::TokenList, VerificationError> verify_equivalence_items(
    const vlog_parser::TokenList& input, std::string_view output, const vlog_parser::ast::SourceFile* tree = nullptr,
    base::Room room = {});
// The same for an output that is lexed already, whose tokens it gives back.
base::Result<vlog_parser::TokenList, VerificationError> verify_equivalence_lexed(
    const vlog_parser::TokenList& input, base::Result<vlog_parser::TokenList, vlog_parser::LexError> output);

// Whether a second formatting left the first as it was.
Verified verify_convergence(std::string_view first, std::string_view second);

}  // namespace vlog_formatter
