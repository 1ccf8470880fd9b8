// Where a new element goes in a comma-separated list of a header or an instantiation, right after a named one,
// and how it is written to follow the list's layout: on a line of its own when the list puts its elements on lines
// of their own, with its columns under those of the element it follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_mcp::tools::place {

// The name of a port declaration: its last identifier outside brackets before any `=`.
const vlog_parser::Token* port_name(std::span<const vlog_parser::Token> tokens);

}  // namespace tarvex_mcp::tools::place

namespace tarvex_mcp::tools::place::slot {

using vlog_parser::TextRange;
using vlog_refactor::TextEdit;

// The line of an element that starts its line, which an aligned element measures its columns against.
struct Anchor {
  std::string indent;  // the line's leading spaces and tabs
  std::uint32_t line_start = 0;
};

struct Slot {
  std::string prefix;                  // ", ", " ", or a line break and an indentation
  std::optional<Anchor> anchor;        // only for a line of its own after an element that starts its line
  std::optional<std::uint32_t> comma;  // where the element that was last of its list needs its `,`
  std::string suffix;                  // "," or nothing
  std::uint32_t at = 0;

  // The `,` after the old last element first, then the element with what surrounds it.
  std::vector<TextEdit> edits(std::string_view element) const;
};

// A file's text and tokens with the ranges of its comments, which a line does not end inside.
class File {
 public:
  File(std::string_view text, const vlog_parser::TokenList& tokens);

  std::string_view text() const { return text_; }
  std::span<const vlog_parser::Token> tokens() const { return list_->tokens; }
  std::uint32_t end_of(const vlog_parser::Token& token) const { return list_->end_of(token); }
  // The comment that holds the offset strictly inside, if any.
  const TextRange* comment_around(std::uint32_t offset) const;

 private:
  std::string_view text_;
  const vlog_parser::TokenList* list_;
  std::vector<TextRange> comments_;  // in order
};

struct LineEnd {
  std::uint32_t offset = 0;  // where the line's text ends, before its line break
  std::string_view line_break;
};

// The slot after the element at start..end; the refusal says what is missing after it.
base::Result<Slot> slot(const File& file, std::uint32_t start, std::uint32_t end);

// The new ANSI port declaration with its type and name in the columns of the `after` port's line.
std::string aligned_port(std::string_view text, const Anchor& anchor, const vlog_parser::ast::AnsiPort& after,
                         std::string_view declaration);
// The new named connection with its `(` and `)` in the columns of the `after` connection.
std::string aligned_connection(std::string_view text, const Anchor& anchor, const vlog_parser::ast::Connection& after,
                               std::string_view name, std::string_view value);

// Pads `out` to the column, counting the indentation the new line gets; one space when the column is unknown or
// already passed, so that two fields never run together.
void pad_to(std::string& out, std::string_view indent, bool known, std::size_t column);
// The characters of text[line_start..offset]; a tab counts as one.
std::size_t column(std::string_view text, std::uint32_t line_start, std::uint32_t offset);
std::uint32_t line_start(std::string_view text, std::uint32_t offset);
// The leading spaces and tabs of the offset's line.
std::string indentation(std::string_view text, std::uint32_t offset);
// Only spaces and tabs stand before the offset on its line.
bool starts_line(std::string_view text, std::uint32_t offset);
// The end of the line that holds the offset; a line break inside a block comment does not end it.
LineEnd line_end(const File& file, std::uint32_t offset);

}  // namespace tarvex_mcp::tools::place::slot
