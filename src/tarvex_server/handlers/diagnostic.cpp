#include "tarvex_server/handlers/diagnostic.hpp"

#include <fmt/core.h>

#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {
namespace {

using features::lint_pull::Report;
using server::Json;

// A member that is absent or null.
bool absent(const Json& object, const char* name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null();
}

base::Result<std::string> string_member(const Json& object, const char* name) {
  if (absent(object, name)) return base::fail(fmt::format("missing field `{}`", name));
  const Json& value = object.at(name);
  if (!value.is_string()) return base::fail(fmt::format("invalid type: `{}` is not a string", name));
  return value.get<std::string>();
}

base::Result<std::optional<std::string>> optional_string(const Json& object, const char* name) {
  if (absent(object, name)) return std::optional<std::string>();
  return std::optional(TRY(string_member(object, name)));
}

base::Result<const Json*> object_member(const Json& object, const char* name) {
  if (absent(object, name)) return base::fail(fmt::format("missing field `{}`", name));
  const Json& value = object.at(name);
  if (!value.is_object()) return base::fail(fmt::format("invalid type: `{}` is not an object", name));
  return &value;
}

base::Result<void> expect_object(const Json& params) {
  if (!params.is_object()) return base::fail("invalid type: the parameters are not an object");
  return {};
}

protocol::DocumentDiagnosticReport report_of(const Report<Json>& report) {
  return {.kind = report.items ? "full" : "unchanged", .result_id = report.result_id, .items = report.items};
}

}  // namespace

base::Result<DocumentDiagnosticParams> DocumentDiagnosticParams::decode(const Json& params) {
  TRY(expect_object(params));
  const Json* document = TRY(object_member(params, "textDocument"));
  return DocumentDiagnosticParams{.uri = TRY(string_member(*document, "uri")),
                                  .previous_result_id = TRY(optional_string(params, "previousResultId"))};
}

base::Result<WorkspaceDiagnosticParams> WorkspaceDiagnosticParams::decode(const Json& params) {
  TRY(expect_object(params));
  if (absent(params, "previousResultIds")) return base::fail("missing field `previousResultIds`");
  const Json& list = params.at("previousResultIds");
  if (!list.is_array()) return base::fail("invalid type: `previousResultIds` is not an array");
  WorkspaceDiagnosticParams decoded;
  for (const Json& entry : list) {
    TRY(expect_object(entry));
    decoded.previous_result_ids.push_back({TRY(string_member(entry, "uri")), TRY(string_member(entry, "value"))});
  }
  return decoded;
}

server::Outcome document_diagnostic(const server::View& view, features::lint_project::ProblemLog& said,
                                    const DocumentDiagnosticParams& params) {
  const auto diagnostics = [&] { return server::diagnostics_of(view, said, params.uri); };
  return protocol::encode(report_of(
      features::lint_pull::document_report<Json>(view.diagnostics_generation, params.previous_result_id, diagnostics)));
}

server::Outcome workspace_diagnostic(const server::View& view, features::lint_project::ProblemLog& said,
                                     const WorkspaceDiagnosticParams& params) {
  const auto diagnostics = [&](std::string_view uri) { return server::diagnostics_of(view, said, uri); };
  protocol::WorkspaceDiagnosticReport answer;
  for (auto& [uri, report] : features::lint_pull::workspace_report<Json>(
           view.diagnostics_generation, view.workspace.open_uris(), params.previous_result_ids, diagnostics)) {
    protocol::DocumentDiagnosticReport document = report_of(report);
    answer.items.push_back({.kind = std::move(document.kind),
                            .result_id = std::move(document.result_id),
                            .items = std::move(document.items),
                            .uri = std::move(uri)});
  }
  return protocol::encode(answer);
}

}  // namespace tarvex_server::handlers
