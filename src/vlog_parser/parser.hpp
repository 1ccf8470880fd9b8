// Tokens to a tree. A strict parse stops at the first error; a tolerant parse always gives a tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"

namespace vlog_parser {

struct ParseError {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t col = 0;

  // "{line}:{col}: {message}"
  std::string to_string() const;
};

// Why a text has no strict parse.
struct Error {
  std::variant<LexError, ParseError> cause;

  bool is_lex() const { return std::holds_alternative<LexError>(cause); }
  const std::string& message() const;
  std::uint32_t line() const;
  std::uint32_t col() const;
  // "lex error: " or "parse error: ", then the cause.
  std::string to_string() const;
};

// Whether a diagnostic is a fault of its own or, as far as the parser can tell, the same fault met again. A tolerant
// parse goes on after a fault, but until it has read a whole item without one it may be out of step with the text:
// a block that lost its `end` closes at a later one, and the constructs after it fail in turn.
enum class Onset : std::uint8_t {
  Fresh,   // the first of the file, or the first after an item was read without a diagnostic
  Sequel,  // no item was read whole since the diagnostic before
};

struct ParseDiagnostic {
  std::string message;
  TextRange range;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
  Onset onset = Onset::Fresh;
};

struct TolerantParse {
  ast::SourceFile file;
  std::vector<ParseDiagnostic> diagnostics;  // in the order they were met
};

// The tokens are only borrowed: they keep their comments, and the tree does not need them afterwards.
base::Result<ast::SourceFile, ParseError> parse(const TokenList& tokens);
// The same, with its nodes in `arena`, which may hold the memory of a step before.
base::Result<ast::SourceFile, ParseError> parse(const TokenList& tokens, base::Arena arena);
TolerantParse parse_tolerant(const TokenList& tokens);

base::Result<ast::SourceFile, Error> parse_source(std::string_view text);
// A text that does not lex gives its `error_file` and one diagnostic.
TolerantParse parse_source_tolerant(std::string_view text);

// The tree of a text that cannot be read at all: one error item that holds all of it.
ast::SourceFile error_file(std::string_view text);

namespace stats {

// How many parses this thread has begun. The servers trace what an operation cost by it.
std::uint64_t parses();

}  // namespace stats
}  // namespace vlog_parser
