// A tree as text, and what must hold for every tree. The tests and the fuzz target share both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/parser.hpp"

namespace inspect {

// One line: `ContAssign(AssignPair(y Binary(a + b)))`. A node shows its kind and the fields that hold something,
// in their order: a flag by its name (`comma` as `,`), a comment after the name of its slot, text that was kept
// as it stands in `<<...>>`, and a list of several in `[...]`. Counters that are not zero come last.
std::string dump(const vlog_parser::ast::SourceFile& file);

// The faults of the parses of any text, in words:
// - each range lies inside that of its parent, and starts and ends with a token; names are where they say they are;
// - no comment is in the tree twice, and a parse without diagnostics has lost none;
// - the walker reaches every item, statement, expression and type, in source order.
std::vector<std::string> faults(std::string_view text);

// The text with a block comment in every gap between tokens: first on the line of the token before it, then, in the
// second text, on that of the token after it. Symbols that touch are left alone, since they may spell one operator.
std::vector<std::string> with_comments_everywhere(std::string_view text);

// The ranges of every text that the tree keeps as it stands, in the order of the tree.
std::vector<vlog_parser::TextRange> raw_texts(const vlog_parser::ast::SourceFile& file);

}  // namespace inspect
