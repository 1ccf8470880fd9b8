#include "tarvex_server/server/router.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "tarvex_server/handlers/code_action.hpp"
#include "tarvex_server/handlers/command.hpp"
#include "tarvex_server/handlers/completion.hpp"
#include "tarvex_server/handlers/diagnostic.hpp"
#include "tarvex_server/handlers/folding.hpp"
#include "tarvex_server/handlers/formatting.hpp"
#include "tarvex_server/handlers/hierarchy.hpp"
#include "tarvex_server/handlers/highlight.hpp"
#include "tarvex_server/handlers/hover.hpp"
#include "tarvex_server/handlers/links.hpp"
#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/handlers/on_type.hpp"
#include "tarvex_server/handlers/rename.hpp"
#include "tarvex_server/handlers/same_file.hpp"
#include "tarvex_server/handlers/selection.hpp"
#include "tarvex_server/handlers/semantic_tokens.hpp"
#include "tarvex_server/handlers/symbols.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/large_file.hpp"

namespace tarvex_server::server {
namespace {

// Every method the capabilities offer, with its handler; a method not here is answered as unhandled.
constexpr std::array Routes = {
    Route{.method = "textDocument/formatting",
          .handler = keeping<handlers::FormattingParams, FormatMemo, handlers::formatting>,
          .large_file = large_file::not_formatted,
          .edits_its_document = true},
    Route{.method = "textDocument/rangeFormatting",
          .handler = keeping<handlers::RangeFormattingParams, FormatMemo, handlers::range_formatting>,
          .large_file = large_file::not_formatted,
          .edits_its_document = true},
    Route{.method = "textDocument/rangesFormatting",
          .handler = keeping<handlers::RangesFormattingParams, FormatMemo, handlers::ranges_formatting>,
          .large_file = large_file::not_formatted,
          .edits_its_document = true},
    Route{.method = "textDocument/onTypeFormatting",
          .handler = keeping<handlers::OnTypeFormattingParams, FormatMemo, handlers::on_type_formatting>,
          .large_file = large_file::no_items,
          .edits_its_document = true},
    Route{.method = "textDocument/willSaveWaitUntil",
          .handler = keeping<handlers::WillSaveParams, FormatMemo, handlers::will_save_wait_until>,
          .large_file = large_file::null,
          .edits_its_document = true},
    Route{.method = "textDocument/hover",
          .handler = reading<handlers::PositionParams, handlers::hover>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::hover,
          .large_file = large_file::null},
    Route{.method = "textDocument/definition",
          .handler = places<handlers::PositionParams, handlers::definition>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::definition,
          .deferred_when_empty = true,
          .large_file = large_file::definition},
    Route{.method = "textDocument/typeDefinition",
          .handler = places<handlers::PositionParams, handlers::type_definition>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::type_definition,
          .deferred_when_empty = true},
    Route{.method = "textDocument/linkedEditingRange",
          .handler = reading<handlers::PositionParams, handlers::linked_editing_range>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::always},
    Route{.method = "textDocument/documentLink",
          .handler = reading<handlers::DocumentSymbolParams, handlers::document_link>,
          .large_file = large_file::no_items},
    Route{.method = "textDocument/references",
          .handler = noted_places<handlers::ReferenceParams, handlers::references>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::references,
          .deferred_when_empty = true,
          .large_file = large_file::references},
    Route{.method = "textDocument/documentHighlight",
          .handler = reading<handlers::PositionParams, handlers::document_highlight>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::highlight},
    Route{.method = "textDocument/foldingRange",
          .handler = reading<handlers::DocumentSymbolParams, handlers::folding_range>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::always},
    Route{.method = "textDocument/inlayHint", .handler = reading<handlers::InlayHintParams, handlers::inlay_hint>},
    Route{.method = "textDocument/semanticTokens/full",
          .handler = keeping<handlers::SemanticTokensParams, Colours, handlers::semantic_tokens_full>,
          .ahead = Ahead::TokensOnRefresh,
          .large_file = large_file::tokens_declined},
    Route{.method = "textDocument/semanticTokens/full/delta",
          .handler = keeping<handlers::SemanticTokensDeltaParams, Colours, handlers::semantic_tokens_delta>,
          .ahead = Ahead::TokensOnRefresh,
          .large_file = large_file::tokens_declined},
    Route{.method = "textDocument/semanticTokens/range",
          .handler = keeping<handlers::SemanticTokensRangeParams, Colours, handlers::semantic_tokens_range>,
          .ahead = Ahead::Tokens},
    Route{.method = "textDocument/documentSymbol",
          .handler = reading<handlers::DocumentSymbolParams, handlers::document_symbol>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::always},
    Route{.method = "textDocument/codeAction",
          .handler = viewing<handlers::CodeActionParams, handlers::code_action>,
          .large_file = large_file::no_items},
    Route{.method = "codeAction/resolve",
          .handler = viewing<handlers::CodeActionResolveParams, handlers::code_action_resolve>,
          .changes_state = true},
    Route{.method = "tarvex/scopePairs",
          .handler = reading<handlers::ScopePairsParams, handlers::scope_pairs>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::always},
    // Renaming reads the whole project, even where the buffer could tell.
    Route{.method = "textDocument/prepareRename",
          .handler = reading<handlers::PositionParams, handlers::prepare_rename>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::never,
          .large_file = large_file::null},
    Route{.method = "textDocument/rename",
          .handler = widening<handlers::RenameParams, handlers::rename>,
          .changes_state = true,
          .large_file = large_file::refused},
    Route{.method = "textDocument/codeLens", .handler = reading<handlers::DocumentSymbolParams, handlers::code_lens>},
    Route{.method = "workspace/executeCommand",
          .handler = viewing<handlers::ExecuteCommandParams, handlers::execute_command>,
          .changes_state = true},
    Route{.method = "textDocument/diagnostic",
          .handler = keeping<handlers::DocumentDiagnosticParams, features::lint_project::ProblemLog,
                             handlers::document_diagnostic>},
    Route{.method = "workspace/diagnostic",
          .handler = keeping<handlers::WorkspaceDiagnosticParams, features::lint_project::ProblemLog,
                             handlers::workspace_diagnostic>},
    Route{.method = "textDocument/selectionRange",
          .handler = reading<handlers::SelectionRangeParams, handlers::selection_range>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::always},
    Route{.method = "textDocument/completion",
          .handler = viewing<handlers::PositionParams, handlers::completion>,
          .edits_its_document = true,
          .reads_candidates = true},
    Route{.method = "textDocument/inlineCompletion",
          .handler = viewing<handlers::InlineCompletionParams, handlers::inline_completion>,
          .edits_its_document = true,
          .reads_candidates = true},
    Route{.method = "textDocument/signatureHelp",
          .handler = reading<handlers::PositionParams, handlers::signature_help>,
          .ahead = Ahead::Buffer,
          .from_buffer = handlers::same_file::never},
    Route{.method = "textDocument/prepareCallHierarchy",
          .handler = reading<handlers::PositionParams, handlers::prepare_call_hierarchy>},
    Route{.method = "callHierarchy/incomingCalls",
          .handler = reading<handlers::HierarchyItemParams, handlers::incoming_calls>},
    Route{.method = "callHierarchy/outgoingCalls",
          .handler = reading<handlers::HierarchyItemParams, handlers::outgoing_calls>},
    Route{.method = "textDocument/prepareTypeHierarchy",
          .handler = reading<handlers::PositionParams, handlers::prepare_type_hierarchy>},
    Route{.method = "typeHierarchy/supertypes",
          .handler = reading<handlers::HierarchyItemParams, handlers::supertypes>},
    Route{.method = "typeHierarchy/subtypes", .handler = reading<handlers::HierarchyItemParams, handlers::subtypes>},
    Route{.method = "workspace/willRenameFiles",
          .handler = viewing<handlers::RenameFilesParams, handlers::will_rename_files>,
          .changes_state = true},
    Route{.method = "workspace/symbol",
          .handler = reading<handlers::WorkspaceSymbolParams, handlers::workspace_symbol>},
    Route{.method = "tarvex/moduleHierarchy", .handler = viewing<handlers::NoParams, handlers::module_hierarchy>},
};

// The notifications the server acts on, with what the scheduler asks about each.
constexpr std::array Notifications = {
    NotificationRoute{.method = "textDocument/didOpen",
                      .handler =
                          [](Server& server, const Json& params) {
                            server.did_open(params);
                            handlers::auto_styles::forget_document(server.formatting, params);
                          },
                      .reach = Reach::One,
                      .flushes = false,  // unless its analysis waits, it flushes before it is analysed
                      .widens_scope = true,
                      .document = true},
    NotificationRoute{.method = "textDocument/didChange",
                      .handler =
                          [](Server& server, const Json& params) {
                            server.did_change(params);
                            handlers::auto_styles::follow_change(
                                server.formatting, params,
                                [&server](std::string_view uri) { return server.newest_text(uri); });
                          },
                      .reach = Reach::One,
                      .flushes = false,
                      .buffer_requests_pass = false,
                      .document = true,
                      .edits_text = true},
    NotificationRoute{.method = "textDocument/didSave",
                      .handler = [](Server& server, const Json& params) { server.did_save(params); },
                      .reach = Reach::One,
                      .document = true},
    NotificationRoute{.method = "textDocument/didClose",
                      .handler =
                          [](Server& server, const Json& params) {
                            server.did_close(params);
                            handlers::auto_styles::forget_document(server.formatting, params);
                          },
                      .reach = Reach::One,
                      .flushes = false,
                      .document = true},
    NotificationRoute{.method = "workspace/didChangeConfiguration",
                      .handler = [](Server& server, const Json& params) { server.configuration_changed(params); }},
    NotificationRoute{.method = "workspace/didChangeWatchedFiles",
                      .handler =
                          [](Server& server, const Json& params) {
                            server.watched_files_changed(params);
                            handlers::auto_styles::follow_watched_files(server.formatting, params);
                          },
                      .reach = Reach::None},
    NotificationRoute{.method = "workspace/didChangeWorkspaceFolders",
                      .handler = [](Server& server, const Json& params) { server.folders_changed(params); }},
    NotificationRoute{.method = "workspace/didCreateFiles",
                      .handler = [](Server& server, const Json& params) { server.files_created(params); }},
    NotificationRoute{.method = "workspace/didRenameFiles",
                      .handler =
                          [](Server& server, const Json& params) {
                            server.files_renamed(params);
                            handlers::auto_styles::forget_renamed(server.formatting, params);
                          }},
    NotificationRoute{.method = "workspace/didDeleteFiles",
                      .handler =
                          [](Server& server, const Json& params) {
                            server.files_deleted(params);
                            handlers::auto_styles::forget_deleted(server.formatting, params);
                          }},
    // Answered by the batch itself; here only for what the scheduler asks.
    NotificationRoute{.method = protocol::method::CancelRequest, .reach = Reach::None, .changes_state = false},
};

constexpr NotificationRoute OtherNotification{};

// A request whose work runs out of memory fails alone: what it built is freed as the failure unwinds, and what it
// may have changed on the way its row puts right.
Reply run_route(Server& server, const Route* route, const Request& request) {
  try {
    const state::Document* large =
        route && route->large_file ? large_file::document_of(server.workspace, request) : nullptr;
    return large   ? route->large_file(server.view(), *large, request)
           : route ? route->handler(server, request.params)
                   : base::fail(Failure::unhandled_method(request.method));
  } catch (const std::bad_alloc&) {
    return base::fail(out_of_memory());
  }
}

}  // namespace

std::span<const Route> routes() { return Routes; }

const Route* find_route(std::string_view method) {
  const auto found = std::ranges::find(Routes, method, &Route::method);
  return found == Routes.end() ? nullptr : &*found;
}

Routed route_request(Server& server, Request&& request) {
  const Route* route = find_route(request.method);
  Reply reply = run_route(server, route, request);
  if (!reply) return {.response = std::move(reply.error()).into_response(std::move(request.id))};
  return {.response = Response::success(std::move(request.id), std::move(reply->result)),
          .found_nothing = reply->found_nothing,
          .note = std::move(reply->note)};
}

bool deliver(Sink& sink, Routed&& routed) {
  if (!routed.note.empty()) {
    sink.log(3, "tarvex: " + routed.note);
    sink.show(3, "tarvex: " + routed.note);
  }
  return sink.send(std::move(routed.response));
}

Answered places_answer(Server& server, std::vector<protocol::Location> found, std::string note) {
  state::GoneFiles gone(server.workspace);
  std::erase_if(found, [&](const protocol::Location& place) { return gone(place.uri); });
  return {.result = protocol::encode(found), .found_nothing = found.empty(), .note = std::move(note)};
}

const NotificationRoute& find_notification(std::string_view method) {
  const auto found = std::ranges::find(Notifications, method, &NotificationRoute::method);
  return found == Notifications.end() ? OtherNotification : *found;
}

void route_notification(Server& server, const Notification& notification) {
  const NotificationRoute& route = find_notification(notification.method);
  // What the document notifications before it owe is published before any other notification acts, and what that
  // one owes at once.
  if (!route.document) server.settle_publications();
  if (route.flushes) {
    route.document ? server.analyse_dirty() : server.flush_dirty();
    server.sync_document_versions();
  }
  if (route.handler) route.handler(server, notification.params);
  if (!route.document) server.settle_publications();
}

}  // namespace tarvex_server::server
