// textDocument/completion as a function of the workspace: the word at the caret, where nothing is offered, and the
// three answers: macro names after a backtick, members after `.` or `::`, and the general sources in tier order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarvex_server/features/complete_items.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::features::completion {

struct Options {
  bool snippets = false;                // the client's snippet support in completion items
  std::optional<std::uint64_t> indent;  // the client setting `indent`
};

// The 187 reserved words, in the order they are offered.
std::span<const std::string_view> keywords();

// Whether the caret sits inside a string literal or a comment, where nothing is offered.
bool is_silent(const state::Document& document, std::uint32_t caret);

// None when nothing is offered; the caret is a byte offset on a character boundary.
std::optional<List> complete(const state::Workspace& workspace, const state::Document& document, std::uint32_t caret,
                             const Options& options);

}  // namespace tarvex_server::features::completion
