#include "tarvex_server/features/code_action.hpp"

#include <algorithm>
#include <tuple>

#include <fmt/core.h>

#include "vlog_linter/registry.hpp"

namespace tarvex_server::features::code_action {
namespace {

using vlog_linter::Violation;

bool has_safe_fix(const Violation& violation) {
  return violation.fix && violation.fix->applicability == vlog_linter::Applicability::Safe;
}

auto key(Utf16Position position) { return std::tuple(position.line, position.character); }

// Touching ranges meet, so a caret at either end of a finding gets its fix.
bool meet(const EditorRange& one, const EditorRange& other) {
  return key(one.start) <= key(other.end) && key(other.start) <= key(one.end);
}

std::string title_of(const Violation& violation) {
  const vlog_linter::Rule* rule = vlog_linter::rule_by_name(violation.rule);
  return fmt::format("tarvex: {} [{}]", rule ? rule->summary : std::string_view(violation.message), violation.rule);
}

std::vector<TextEdit> edits_of(const state::Document& document, const vlog_linter::Fix& fix) {
  std::vector<TextEdit> edits;
  for (const vlog_linter::Edit& edit : fix.edits) {
    edits.push_back({.range = {document.line_index.utf16_position(document.text(), edit.range.start),
                               document.line_index.utf16_position(document.text(), edit.range.end)},
                     .new_text = std::string(edit.replacement.view())});
  }
  std::ranges::stable_sort(edits, {},
                           [](const TextEdit& e) { return std::tuple(key(e.range.start), key(e.range.end)); });
  return edits;
}

std::optional<Action> quick_fix(const state::Document& document, EditorRange range, const Violation& violation,
                                DiagnosticRange diagnostic_range) {
  if (!has_safe_fix(violation)) return std::nullopt;
  const lint::Diagnostic<EditorRange> diagnostic{
      .range = diagnostic_range(violation.range.start, violation.range.end),
      .severity = static_cast<int>(std::to_underlying(violation.severity)) + 1,
      .code = std::string(violation.rule),
      .message = std::string(violation.message.view())};
  if (!meet(diagnostic.range, range)) return std::nullopt;
  return Action{.title = title_of(violation),
                .kind = QuickFix,
                .diagnostic = diagnostic,
                .edits = edits_of(document, *violation.fix),
                .preferred = true};
}

std::optional<Action> fix_all(const state::Document& document, std::span<const Violation> findings) {
  const vlog_linter::AppliedFixes applied = vlog_linter::apply_fixes(document.text(), findings);
  if (applied.count == 0) return std::nullopt;
  std::optional<TextEdit> edit = format::whole_document_edit(document, applied.text);
  if (!edit) return std::nullopt;
  return Action{.title = std::string(FixAllTitle), .kind = FixAll, .edits = {*std::move(edit)}};
}

}  // namespace

LintKinds LintKinds::wanted(const std::optional<std::vector<std::string>>& only) {
  if (!only) return {};
  const auto holds = [&](std::string_view kind) { return std::ranges::find(*only, kind) != only->end(); };
  return {.quick_fixes = holds(QuickFix), .fix_all = holds(FixAll) || holds("source.fixAll") || holds("source")};
}

std::vector<Action> code_actions(const state::Document& document, EditorRange range, LintKinds kinds,
                                 std::span<const Violation> findings, DiagnosticRange diagnostic_range) {
  std::vector<Action> actions;
  if (kinds.quick_fixes) {
    for (const Violation& violation : findings) {
      if (std::optional<Action> action = quick_fix(document, range, violation, diagnostic_range)) {
        actions.push_back(*std::move(action));
      }
    }
  }
  if (kinds.fix_all) {
    if (std::optional<Action> action = fix_all(document, findings)) actions.push_back(*std::move(action));
  }
  return actions;
}

}  // namespace tarvex_server::features::code_action
