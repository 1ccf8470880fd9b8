#include "tarvex_server/handlers/code_action.hpp"

#include "tarvex_server/features/code_action.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/server/positions.hpp"
#include "vlog_fixer/fix.hpp"

namespace tarvex_server::server {
Json range_json(const Utf16Range& range);
features::lint::ClientLint client_lint(const ClientSettings& settings);
}  // namespace tarvex_server::server

namespace tarvex_server::handlers {
namespace {

namespace code_action_feature = features::code_action;
namespace lint = features::lint;
using features::format::EditorRange;
using server::Json;
using server::Outcome;
using server::Server;

Json range_json(const EditorRange& range) { return server::range_json({range.start, range.end}); }

Json edit_json(const features::format::TextEdit& edit) {
  return Json{{"range", range_json(edit.range)}, {"newText", edit.new_text}};
}

Json action_json(const std::string& uri, const code_action_feature::Action& action) {
  Json edits = Json::array();
  for (const features::format::TextEdit& edit : action.edits) edits.push_back(edit_json(edit));
  Json json{{"title", action.title}, {"kind", action.kind}, {"edit", {{"changes", {{uri, std::move(edits)}}}}}};
  if (action.diagnostic) {
    const auto& diagnostic = *action.diagnostic;
    json["diagnostics"] = Json::array({Json{{"range", range_json(diagnostic.range)},
                                            {"severity", diagnostic.severity},
                                            {"code", diagnostic.code},
                                            {"source", std::string(lint::Diagnostic<EditorRange>::Source)},
                                            {"message", diagnostic.message}}});
  }
  if (action.preferred) json["isPreferred"] = true;
  return json;
}

// The cached findings of the document, without those whose fix writes into a format-off region.
std::vector<vlog_linter::Violation> fixable_findings(Server& server, const state::Document& document) {
  const lint::ClientLint client = server::client_lint(server.settings);
  const std::optional<base::Path> spelling = lint::index_spelling(server.workspace, document);
  const lint::DocumentParts parts = lint::DocumentParts::of(document, spelling ? &*spelling : nullptr);
  const lint::LintRun run =
      lint::LintRun::for_document(lint::Project::of(server.workspace, client, &server.workspace.census()), parts);
  const lint::Findings findings = lint::found(parts, document.lint, run);
  // The fence regions cost a parse, so only a finding with a fix asks for them.
  if (std::ranges::none_of(*findings, [](const vlog_linter::Violation& v) { return v.fix.has_value(); })) return {};
  return vlog_fixer::outside_fences(document.fences(), *findings);
}

void add_lint_actions(Server& server, const std::string& uri, const state::Document& document,
                      const CodeActionParams& params, Json& actions) {
  const code_action_feature::LintKinds kinds = code_action_feature::LintKinds::wanted(params.context.only);
  if (!kinds.quick_fixes && !kinds.fix_all) return;
  const std::vector<vlog_linter::Violation> findings = fixable_findings(server, document);
  const server::Positions positions(document.text(), document.line_index);
  const auto diagnostic_range = [&](std::uint32_t start, std::uint32_t end) {
    const server::Utf16Range range = positions.diagnostic_range(start, end);
    return EditorRange{range.start, range.end};
  };
  const EditorRange range{{params.range.start.line, params.range.start.character},
                          {params.range.end.line, params.range.end.character}};
  for (const code_action_feature::Action& action :
       code_action_feature::code_actions(document, range, kinds, findings, diagnostic_range)) {
    actions.push_back(action_json(uri, action));
  }
}

}  // namespace

base::Result<CodeActionParams> CodeActionParams::decode(const Json& params) {
  return protocol::codec::read<CodeActionParams>(params);
}

Outcome code_action(Server& server, const CodeActionParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = server.workspace.document(uri);
  if (!document) return Json();
  Json actions = Json::array();
  if (params.context.only && params.context.only->empty()) return actions;
  add_lint_actions(server, uri, *document, params, actions);
  return actions;
}

}  // namespace tarvex_server::handlers
