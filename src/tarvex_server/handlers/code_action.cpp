#include "tarvex_server/handlers/code_action.hpp"

#include <chrono>

#include <fmt/format.h>

#include "tarvex_server/features/code_action.hpp"
#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/features/lint_trace.hpp"
#include "tarvex_server/features/module_sites.hpp"
#include "tarvex_server/features/organize_imports.hpp"
#include "tarvex_server/features/ports.hpp"
#include "tarvex_server/handlers/workspace_edit.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "vlog_fixer/fix.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/inline/site.hpp"

namespace tarvex_server::handlers {
namespace {

namespace code_action_feature = features::code_action;
namespace lint = features::lint;
using features::format::EditorRange;
using server::Json;
using server::Outcome;
using server::View;

Json action_json(const std::string& uri, const code_action_feature::Action& action) {
  const protocol::WorkspaceEdit edit{.changes = {{{uri, text_edits(action.edits)}}}};
  protocol::CodeAction out{.title = action.title, .kind = std::string(action.kind), .edit = protocol::encode(edit)};
  if (action.diagnostic) {
    const auto& diagnostic = *action.diagnostic;
    out.diagnostics = {{{
        .range = protocol::range(diagnostic.range.start, diagnostic.range.end),
        .severity = diagnostic.severity,
        .code = diagnostic.code,
        .source = std::string(lint::Diagnostic<EditorRange>::Source),
        .message = diagnostic.message,
    }}};
  }
  if (action.preferred) out.is_preferred = true;
  return protocol::encode(out);
}

// The cached findings of the document, without those whose fix writes into a format-off region.
std::vector<vlog_linter::Violation> fixable_findings(const View& view, const state::Document& document) {
  const lint::ClientLint client = server::client_lint(view.settings);
  const std::optional<base::Path> spelling = lint::index_spelling(view.workspace, document);
  const lint::DocumentParts parts = lint::DocumentParts::of(document, spelling ? &*spelling : nullptr);
  const lint::LintRun run =
      lint::LintRun::for_document(lint::Project::of(view.workspace, client, &view.workspace.census()), parts);
  const lint::Findings findings = lint::found(parts, document.lint, run);
  // The fence regions cost a parse, so only a finding with a fix asks for them.
  if (std::ranges::none_of(*findings, [](const vlog_linter::Violation& v) { return v.fix.has_value(); })) return {};
  if (!features::lint_trace::armed()) return vlog_fixer::outside_fences(document.fences(), *findings);
  const auto start = std::chrono::steady_clock::now();
  const bool memo = document.has_fences();
  const std::vector<vlog_formatter::fence::Region>& fences = document.fences();
  features::lint_trace::current().fence += features::lint_trace::elapsed_ms(start);
  features::lint_trace::saw_fences(memo ? features::lint_trace::Fences::Memo : features::lint_trace::Fences::Computed);
  return vlog_fixer::outside_fences(fences, *findings);
}

void add_lint_actions(const View& view, const std::string& uri, const state::Document& document,
                      const CodeActionParams& params, Json& actions) {
  const code_action_feature::LintKinds kinds = code_action_feature::LintKinds::wanted(params.context.only);
  if (!kinds.quick_fixes && !kinds.fix_all) return;
  const std::vector<vlog_linter::Violation> findings = fixable_findings(view, document);
  const protocol::Positions positions(document.text(), document.line_index);
  const auto diagnostic_range = [&](std::uint32_t start, std::uint32_t end) {
    const protocol::Utf16Range range = positions.diagnostic_range(start, end);
    return EditorRange{range.start, range.end};
  };
  const EditorRange range{{params.range.start.line, params.range.start.character},
                          {params.range.end.line, params.range.end.character}};
  const bool traced = features::lint_trace::armed();
  const auto start = traced ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  const std::size_t before = actions.size();
  for (const code_action_feature::Action& action :
       code_action_feature::code_actions(document, range, kinds, findings, diagnostic_range)) {
    actions.push_back(action_json(uri, action));
  }
  if (!traced) return;
  features::lint_trace::Group& group = features::lint_trace::current();
  group.serialize += features::lint_trace::elapsed_ms(start);
  group.actions += actions.size() - before;
}

// The kinds of `only` that select a group: the group's own kind and every kind it belongs to.
bool selected(const CodeActionParams& params, std::initializer_list<std::string_view> accepted) {
  if (!params.context.only) return true;
  return std::ranges::any_of(*params.context.only, [&](const std::string& kind) {
    return std::ranges::find(accepted, std::string_view(kind)) != accepted.end();
  });
}

Json offer_json(const std::string& uri, const protocol::Position& position, std::optional<std::string> title) {
  return protocol::encode(protocol::ActionOffer{.uri = uri, .position = position, .title = std::move(title)});
}

void add_port_actions(const View& view, const std::string& uri, const state::Document& document,
                      const CodeActionParams& params, Json& actions) {
  if (!selected(params, {features::ports::Kind, "refactor.rewrite.tarvex", "refactor.rewrite", "refactor"})) return;
  const std::uint32_t offset = protocol::Positions(document.text(), document.line_index)
                                   .offset(params.range.start.line, params.range.start.character);
  if (view.flags.resolve_edit) {
    for (std::string& title : features::ports::offered_titles(view.workspace, document, offset)) {
      actions.push_back(protocol::encode(protocol::CodeAction{.title = title,
                                                              .kind = std::string(features::ports::Kind),
                                                              .data = offer_json(uri, params.range.start, title)}));
    }
    return;
  }
  for (const features::ports::Action& action :
       features::ports::code_actions_for(view.workspace, uri, offset, view.flags.document_changes)) {
    actions.push_back(protocol::encode(protocol::CodeAction{
        .title = action.title, .kind = std::string(features::ports::Kind), .edit = workspace_edit_json(action.edit)}));
  }
}

void add_import_action(const View& view, const std::string& uri, const state::Document& document,
                       const CodeActionParams& params, Json& actions) {
  if (!selected(params, {features::imports::Kind, "source"})) return;
  const std::uint32_t offset = protocol::Positions(document.text(), document.line_index)
                                   .offset(params.range.start.line, params.range.start.character);
  base::Result<features::imports::Organized> organized = features::imports::organize(view.workspace, uri, offset);
  if (!organized) return;
  protocol::CodeAction action{.title = organized->title, .kind = std::string(features::imports::Kind)};
  if (view.flags.resolve_edit) {
    action.data = offer_json(uri, params.range.start, std::nullopt);
  } else {
    action.edit = workspace_edit_json(organized->edit);
  }
  actions.push_back(protocol::encode(action));
}

void add_extract_action(const std::string& uri, const state::Document& document, const CodeActionParams& params,
                        Json& actions) {
  if (!selected(params, {"refactor.extract", "refactor"}) || !document.path) return;
  const protocol::Positions positions(document.text(), document.line_index);
  const std::uint32_t start = positions.offset(params.range.start.line, params.range.start.character);
  const std::uint32_t end = positions.offset(params.range.end.line, params.range.end.character);
  const std::optional<vlog_refactor::extract::ExtractSite> site =
      features::module_sites::extract_at(document, start, end);
  if (!site) return;
  const std::string title = "tarvex: extract selection into module…";
  std::vector<Json> arguments{Json(uri), protocol::encode(params.range), Json(site->default_name)};
  actions.push_back(protocol::encode(protocol::CodeAction{
      .title = title,
      .kind = "refactor.extract",
      .command =
          protocol::Command{.title = title, .command = "tarvex.extractModule", .arguments = std::move(arguments)},
  }));
}

void add_inline_action(const std::string& uri, const state::Document& document, const CodeActionParams& params,
                       Json& actions) {
  if (!selected(params, {"refactor.inline", "refactor"}) || !document.path) return;
  const std::uint32_t offset = protocol::Positions(document.text(), document.line_index)
                                   .offset(params.range.start.line, params.range.start.character);
  const auto site = features::module_sites::inline_at(document, offset);
  if (!site || !*site) return;
  const std::string title = fmt::format("tarvex: inline `{}` here", (*site)->module_name);
  std::vector<Json> arguments{Json(uri), protocol::encode(params.range.start)};
  actions.push_back(protocol::encode(protocol::CodeAction{
      .title = title,
      .kind = "refactor.inline",
      .command = protocol::Command{.title = title, .command = "tarvex.inlineModule", .arguments = std::move(arguments)},
  }));
}

}  // namespace

Outcome code_action(const View& view, const CodeActionParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  Json actions = Json::array();
  if (params.context.only && params.context.only->empty()) return actions;
  add_lint_actions(view, uri, *document, params, actions);
  add_port_actions(view, uri, *document, params, actions);
  add_import_action(view, uri, *document, params, actions);
  add_extract_action(uri, *document, params, actions);
  add_inline_action(uri, *document, params, actions);
  return actions;
}

}  // namespace tarvex_server::handlers

namespace tarvex_server::handlers {
namespace {

using server::Failure;
using server::Json;
using server::Outcome;
using server::View;

Outcome no_longer() { return base::fail(Failure::refused("the action is no longer available.")); }

}  // namespace

// An offer record is an object with those members or an array of them in that order.
base::Result<CodeActionResolveParams> CodeActionResolveParams::decode(const Json& params) {
  if (!params.is_object()) return base::fail(std::string("CodeAction wants an object"));
  CodeActionResolveParams decoded{.action = params, .has_edit = params.contains("edit")};
  decoded.imports = params.contains("kind") && params["kind"] == features::imports::Kind;
  if (params.contains("data")) decoded.data = params["data"];
  const Json& data = decoded.data;
  const auto member = [&](std::string_view name, std::size_t place) -> const Json* {
    if (data.is_object()) return data.contains(name) ? &data[name] : nullptr;
    if (data.is_array()) return place < data.size() ? &data[place] : nullptr;
    return nullptr;
  };
  const Json* uri = member("uri", 0);
  const Json* position = member("position", 1);
  const Json* title = member("title", 2);
  if (!uri || !uri->is_string() || !position) return decoded;
  base::Result<protocol::Position> read = protocol::codec::read<protocol::Position>(*position);
  if (!read) return decoded;
  if (!decoded.imports && (!title || !title->is_string())) return decoded;
  decoded.offer = Offer{uri->get<std::string>(), *read, std::nullopt};
  if (!decoded.imports) decoded.offer->title = title->get<std::string>();
  return decoded;
}

Outcome code_action_resolve(const View& view, const CodeActionResolveParams& params) {
  if (params.has_edit) return params.action;
  const std::optional<CodeActionResolveParams::Offer>& record = params.offer;
  if (!record) {
    return base::fail(Failure::refused(params.imports
                                           ? "this code action carries no tarvex import organization to resolve."
                                           : "this code action carries no tarvex port refactoring to resolve."));
  }
  const state::Document* document = view.workspace.document(record->uri);
  if (!document || document->large) return no_longer();
  const std::uint32_t offset = protocol::Positions(document->text(), document->line_index)
                                   .offset(record->position.line, record->position.character);
  if (params.imports) {
    base::Result<features::imports::Organized> organized =
        features::imports::organize(view.workspace, record->uri, offset);
    if (!organized) return no_longer();
    return protocol::encode(protocol::CodeAction{.title = organized->title,
                                                 .kind = std::string(features::imports::Kind),
                                                 .edit = workspace_edit_json(organized->edit),
                                                 .data = params.data});
  }
  for (const features::ports::Action& candidate :
       features::ports::code_actions_for(view.workspace, record->uri, offset, view.flags.document_changes)) {
    if (!features::ports::same_action(*record->title, candidate.title)) continue;
    return protocol::encode(protocol::CodeAction{.title = candidate.title,
                                                 .kind = std::string(features::ports::Kind),
                                                 .edit = workspace_edit_json(candidate.edit),
                                                 .data = params.data});
  }
  return no_longer();
}

}  // namespace tarvex_server::handlers
