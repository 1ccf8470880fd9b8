// A refactoring's workspace edit as the editor reads it, and what every refactoring command does with one.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tarvex_server/features/workspace_edit.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/view.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_server::handlers {

protocol::TextEdit text_edit(const features::format::TextEdit& edit);
std::vector<protocol::TextEdit> text_edits(std::span<const features::format::TextEdit> edits);
protocol::WorkspaceEdit workspace_edit(const features::WorkspaceEdit& edit);
server::Json workspace_edit_json(const features::WorkspaceEdit& edit);

// Shows a refactoring's warnings in the log, each in its own sentence.
void report_warnings(const server::View& view, std::span<const vlog_refactor::Warning> warnings);

// Shows a rename's warnings in the log, and in the one message shown how many uses in how many files it left in
// all: an editor may keep its log where the user never looks.
void report_rename_warnings(const server::View& view, std::span<const vlog_refactor::Warning> warnings);

// Reports the warnings, then sends the edit to the editor, or answers it when the editor cannot apply edits.
server::Outcome report_and_deliver(const server::View& view, const std::string& label,
                                   std::span<const vlog_refactor::Warning> warnings,
                                   const features::WorkspaceEdit& edit);

}  // namespace tarvex_server::handlers
