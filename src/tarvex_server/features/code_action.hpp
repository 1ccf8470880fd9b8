// The code actions that the findings of an open document offer: one quick fix for each safe fix that meets the range
// the editor asks about, and one action that applies every safe fix of the document at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "tarvex_server/features/format.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/state/document.hpp"
#include "vlog_linter/violation.hpp"

namespace tarvex_server::features::code_action {

using format::EditorRange;
using format::TextEdit;
using vlog_parser::Utf16Position;

inline constexpr std::string_view QuickFix = "quickfix";
inline constexpr std::string_view FixAll = "source.fixAll.tarvex";
inline constexpr std::string_view FixAllTitle = "tarvex: fix all auto-fixable lint violations";

// Which of the two lint groups the editor's `context.only` asks for; all of them without one.
struct LintKinds {
  bool quick_fixes = true;
  bool fix_all = true;

  static LintKinds wanted(const std::optional<std::vector<std::string>>& only);
};

struct Action {
  std::string title;
  std::string_view kind;
  std::optional<lint::Diagnostic<EditorRange>> diagnostic;  // of a quick fix
  std::vector<TextEdit> edits;                              // all in the document, in position order
  bool preferred = false;
};

// How a finding's span shows as a diagnostic: an empty one as its line.
using DiagnosticRange = base::FunctionRef<EditorRange(std::uint32_t start, std::uint32_t end)>;

// `findings` are those whose fix may be offered: none of them writes into a format-off region.
std::vector<Action> code_actions(const state::Document& document, EditorRange range, LintKinds kinds,
                                 std::span<const vlog_linter::Violation> findings, DiagnosticRange diagnostic_range);

}  // namespace tarvex_server::features::code_action
