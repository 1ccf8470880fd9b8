// Ghost text after the caret: the rest of a construct whose opening was just typed, the rest of a keyword being
// typed, or a whole instantiation after a module name and a space.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::features::inline_ {

struct InlineItem {
  std::string text;  // snippet syntax
  std::string_view kind = "snippet";
  vlog_parser::Utf16Position start, end;

  friend bool operator==(const InlineItem&, const InlineItem&) = default;
};

// The item the editor's completion list has selected.
struct Selected {
  vlog_parser::Utf16Position start, end;
  std::string text;
};

struct Switches {
  bool instantiation = true;
  bool templates = true;
  bool keywords = true;
};

std::optional<std::vector<InlineItem>> construct(bool enabled, const state::Document& document, std::size_t token,
                                                 vlog_parser::Utf16Position caret);
bool paren_is_closed(const vlog_parser::TokenList& tokens, vlog_parser::TextRange paren);
std::optional<InlineItem> keyword_ghost(bool enabled, const state::Document& document, std::size_t token,
                                        vlog_parser::Utf16Position caret, const std::optional<Selected>& selected);
// The likeliest keyword that the word grows into.
std::optional<std::string_view> best_keyword(std::string_view word, bool system_verilog);

// Empty when nothing is proposed.
std::vector<InlineItem> propose(const state::Workspace& workspace, const state::Document& document, std::uint32_t caret,
                                vlog_parser::Utf16Position position, const Switches& switches,
                                const std::optional<Selected>& selected);

}  // namespace tarvex_server::features::inline_
