// Hover cards: what the name under the caret is, where it is declared, and the first lines of its declaration;
// for a macro use its definition and, when the use passes arguments, the macro expanded by one step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/model.hpp"

namespace tarvex_server::features::hover {

inline constexpr std::size_t SectionLines = 5;
inline constexpr std::size_t SectionChars = 400;
inline constexpr std::size_t ExpansionChars = 2000;

// "module", "variable", "enum variant", ...: how a declaration is named to the user.
std::string_view kind_label(vlog_semantic::SymbolKind kind);

// The definition in a fence, with the place it was found and the expansion of the use when there is one.
std::string define_text(std::string_view name, const vlog_parser::Define& define, std::optional<std::string_view> label,
                        std::optional<std::string_view> use);
// The use expanded by one step, or none when its arguments do not fit the parameters.
std::optional<std::string> expansion(const vlog_parser::Define& define, std::string_view use);
// The source lines of a declaration with the comments around it, fenced and cut short; none when empty.
std::optional<std::string> fenced_sections(std::string_view text, const vlog_parser::LineIndex& lines,
                                           vlog_parser::TextRange range,
                                           std::optional<vlog_parser::TextRange> extra = std::nullopt);

struct Hover {
  std::string markdown;
  vlog_parser::Utf16Position start;
  vlog_parser::Utf16Position end;

  friend bool operator==(const Hover&, const Hover&) = default;
};

// The card for the offset, which the caller has moved onto a name with `caret::symbol_offset`.
std::optional<Hover> hover_at(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset);

}  // namespace tarvex_server::features::hover
