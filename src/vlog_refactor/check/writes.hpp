// What moved text writes must stay writable where it lands. A signal that becomes a port of an extracted module
// is an input unless the moved text drives it, so `s.f <= 1` read as no write makes it an input written inside;
// and an inlined `output reg y` joined to a parent's `wire` leaves a procedure writing a net.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vlog_parser/ast/source_file.hpp"
#include "vlog_refactor/check/overlaps.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::check {

// The first write inside `written` that lands on an input port or, from a procedure, on a net: "write the input
// `s`", "write the net `z` from a procedure".
std::optional<std::string> unwritable_write(scope::Scope& scope, const vlog_parser::ast::SourceFile& file,
                                            const vlog_semantic::Semantics& semantics, const RangeOverlaps& written);

}  // namespace vlog_refactor::check
