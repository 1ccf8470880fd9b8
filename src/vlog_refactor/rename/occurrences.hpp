// Every place in a scope that spells a declaration's name and means it, and the edits that respell them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/rename/target.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::rename {

struct Occurrences {
  std::size_t file = 0;
  std::vector<TextRange> ranges;
};

// One entry for every file examined, in position order; the reference search of the agent's server uses it too.
base::Result<std::vector<Occurrences>, Refusal> collect_occurrences(scope::Scope& scope, const Target& target);

base::Result<std::vector<PositionEdits>> edits_from_spans(const scope::Scope& scope, const Target& target,
                                                          std::vector<Occurrences> occurrences,
                                                          std::string_view new_name);

struct Planned {
  std::vector<PositionEdits> edits;
  std::vector<std::string> notes;
};

// The occurrence edits with the connections that bind the name implicitly written out.
base::Result<Planned> plan_edits(scope::Scope& scope, const Target& target, std::string_view new_name);

}  // namespace vlog_refactor::rename
