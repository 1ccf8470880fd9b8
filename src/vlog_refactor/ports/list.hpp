// Text operations on port lists and connection lists. A port refactoring never re-prints a header or an
// instantiation: it finds the places it needs in the text and inserts or deletes next to what stays, so that every
// other character keeps the author's layout and comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/token.hpp"
#include "vlog_refactor/edit.hpp"

namespace vlog_refactor::ports::list {

namespace ast = vlog_parser::ast;
using vlog_parser::Token;

struct Found {
  bool found = false;
  std::uint32_t offset = 0;
};

struct Skipped {
  bool found = false;
  std::size_t index = 0;
};

struct CommaAt {
  bool is_comma = false;
  std::uint32_t offset = 0;
};

struct LineEnd {
  std::uint32_t offset = 0;
  bool line_comment = false;  // a `//` comment ends the line, and the offset is its line feed
};

// From a `(` at the index to just past the `)` that balances it.
Skipped skip_group(std::span<const Token> tokens, std::size_t index);
// The `(` of a header's port list, from the header's start; a `#(...)` group is passed over.
Found port_list_open(std::span<const Token> tokens, std::uint32_t offset);
// The header's `;`, past any `#(...)` group.
Found header_semicolon(std::span<const Token> tokens, std::uint32_t offset);

// The `(` that opens an instance's connection list.
Found conn_list_open(std::string_view text, std::uint32_t instance_end, bool has_elements, std::uint32_t first_start);
// The first character after white space and comments, and whether it is a comma.
CommaAt comma_after(std::string_view text, std::uint32_t offset);
LineEnd after_same_line_comments(std::string_view text, std::uint32_t offset);
// The blanks before the offset on its line, or nothing when code precedes it there.
std::string line_indent(std::string_view text, std::uint32_t offset);
// The range grown to whole lines when it stands alone on them.
TextRange whole_line(std::string_view text, TextRange range);

template <class T, class RangeOf>
std::vector<TextRange> elem_spans(ast::List<ast::ListElem<T>> elements, RangeOf range_of) {
  std::vector<TextRange> spans;
  spans.reserve(elements.size());
  for (const auto& element : elements) spans.push_back(element.raw() ? element.raw()->range : range_of(element.value));
  return spans;
}
std::vector<TextRange> connection_spans(const ast::Instance& instance);
// Over the parsed connections of a list by name.
bool has_wildcard(const ast::Instance& instance);
bool connects(const ast::Instance& instance, std::string_view port);

// Appends an element after the last one, following the list's layout. The line breaks written are the text's own.
std::vector<TextEdit> append_to_list(std::string_view text, Found open, std::span<const TextRange> spans,
                                     std::string_view element);
base::Result<std::vector<TextEdit>> remove_element(std::string_view text, std::span<const TextRange> spans,
                                                   std::size_t index);

// Whether a compiler directive lies inside the stretch that the edits of one element's removal span: the element
// and the comma that goes with it would then belong to different configurations.
bool crosses_directive(std::span<const TextEdit> edits, std::span<const TextRange> directives);
std::vector<TextRange> directive_ranges(ast::List<ast::ListDirective> directives);

// A name as written into a connection: an escaped one needs white space before the `(` or `)` that follows.
std::string spelled(std::string_view name);

}  // namespace vlog_refactor::ports::list
