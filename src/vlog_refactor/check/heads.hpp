// What each element of a header's port and parameter lists declares besides its name: its direction, net kind and
// type, as written or as taken from the element before it. An edit of the list around an element can change what
// the element inherits without touching its name, so both verifications of moved text compare these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/ast/source_file.hpp"

namespace vlog_refactor::check {

struct Head {
  std::uint32_t start = 0, end = 0;  // the element's name
  std::string name;
  std::string head;  // comparable only with another head of this function
  // The type alone, as written or inherited, without white space and without a leading `logic` or `reg`, which an
  // implicit type means too; empty when an element before it is kept as text.
  std::optional<std::string> type;
  // Where the element's own text begins, its head included; the name's start for one that writes no head.
  std::uint32_t from = 0;
};

// In text order.
std::vector<Head> heads(const vlog_parser::ast::SourceFile& file, std::string_view text);

// The types that a module's own body declarations give their names, every declarator taking its declaration's:
// `b` of `input logic [7:0] a, b;` and of `wire [7:0] a, b;` is eight bits wide. A port's body declaration holds
// over the net or variable declaration of its name unless it writes no type; names declared twice otherwise have
// none. Only `type` is set.
std::vector<Head> body_types(const vlog_parser::ast::ModuleDecl& module, std::string_view text);

// The type each element of a parameter list declares: what it writes between its keyword and its name, or, when it
// writes neither a keyword nor a type, what the element before it declares. `B` of `#(parameter int A = 1,
// logic [3:0] B = 2)` is `logic[3:0]`, `W` of `#(int W = 8)` an `int`. Elements kept as text, and those after them
// until one writes its own, are left out. Only `type` is set, without white space.
std::vector<Head> parameter_types(const vlog_parser::ast::ParamPortList& list, std::string_view text);

// The same for the parameter declarations that lie inside `within`, at any depth of the file's items: every
// declarator takes what its declaration writes between its keyword and its first name.
std::vector<Head> declared_parameter_types(const vlog_parser::ast::SourceFile& file, std::string_view text,
                                           vlog_parser::TextRange within);

}  // namespace vlog_refactor::check
