// The parse errors that every program reports of a file, so that the editor, the agent and the command line tell
// the same ones.
#pragma once

#include <span>
#include <vector>

#include "vlog_parser/parser.hpp"

namespace vlog_linter {

// The first diagnostic of each fault, in the parser's order. After a fault the parser is out of step with the text
// until it has read an item whole again, and what it meets until then is that fault seen once more (a block that
// lost its `end` closes at a later one, and what follows fails in turn), so those diagnostics are left out.
std::vector<const vlog_parser::ParseDiagnostic*> reported_parse_errors(
    std::span<const vlog_parser::ParseDiagnostic> diagnostics);

}  // namespace vlog_linter
