// Completion after `.` or `::`: the members of what stands before the separator, or inside an instance's
// connection list the ports or parameters of the instantiated module.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvex_server/features/complete_items.hpp"
#include "tarvex_server/features/complete_word.hpp"
#include "tarvex_server/state/candidates.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::features::completion::member {

// None when the path names nothing or the caret is inside a nested expression of a connection list.
std::optional<List> member_answer(const state::Workspace& workspace, const state::Document& document,
                                  const word::Word& word, std::uint32_t caret, bool snippets);

// The kind word and the type text of a definition of another file.
std::string indexed_detail(vlog_semantic::SymbolKind kind, std::string_view type_text);

// Better first: by class, then more points, then by label.
bool better(const state::Query::Score& a, std::string_view a_label, const state::Query::Score& b,
            std::string_view b_label);

}  // namespace tarvex_server::features::completion::member
