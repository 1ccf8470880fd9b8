// textDocument/diagnostic and workspace/diagnostic: the diagnostics that the server would push, for an editor that
// pulls them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/features/lint_pull.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct DocumentDiagnosticParams {
  std::string uri;                                // of `textDocument`
  std::optional<std::string> previous_result_id;  // `previousResultId`

  static base::Result<DocumentDiagnosticParams> decode(const server::Json& params);
};

struct WorkspaceDiagnosticParams {
  std::vector<features::lint_pull::PreviousId> previous_result_ids;

  static base::Result<WorkspaceDiagnosticParams> decode(const server::Json& params);
};

server::Outcome document_diagnostic(const server::View& view, features::lint_project::ProblemLog& said,
                                    const DocumentDiagnosticParams& params);
server::Outcome workspace_diagnostic(const server::View& view, features::lint_project::ProblemLog& said,
                                     const WorkspaceDiagnosticParams& params);

}  // namespace tarvex_server::handlers
