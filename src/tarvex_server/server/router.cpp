#include "tarvex_server/server/router.hpp"

#include <algorithm>
#include <array>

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
#include "tarvex_server/server/large_file.hpp"

namespace tarvex_server::server {
namespace {

// Every method the capabilities offer, with its handler; a method not here is answered as unhandled.
constexpr std::array Routes = {
    Route{"textDocument/formatting", typed<handlers::FormattingParams, handlers::formatting>},
    Route{"textDocument/rangeFormatting", typed<handlers::RangeFormattingParams, handlers::range_formatting>},
    Route{"textDocument/rangesFormatting", typed<handlers::RangesFormattingParams, handlers::ranges_formatting>},
    Route{"textDocument/onTypeFormatting", typed<handlers::OnTypeFormattingParams, handlers::on_type_formatting>},
    Route{"textDocument/willSaveWaitUntil", typed<handlers::WillSaveParams, handlers::will_save_wait_until>},
    Route{"textDocument/hover", typed<handlers::PositionParams, handlers::hover>, handlers::same_file::hover},
    Route{"textDocument/definition", typed<handlers::PositionParams, handlers::definition>,
          handlers::same_file::definition},
    Route{"textDocument/typeDefinition", typed<handlers::PositionParams, handlers::type_definition>,
          handlers::same_file::type_definition},
    Route{"textDocument/linkedEditingRange", typed<handlers::PositionParams, handlers::linked_editing_range>,
          handlers::same_file::always},
    Route{"textDocument/documentLink", typed<handlers::DocumentSymbolParams, handlers::document_link>},
    Route{"textDocument/references", typed<handlers::ReferenceParams, handlers::references>,
          handlers::same_file::references},
    Route{"textDocument/documentHighlight", typed<handlers::PositionParams, handlers::document_highlight>,
          handlers::same_file::highlight},
    Route{"textDocument/foldingRange", typed<handlers::DocumentSymbolParams, handlers::folding_range>,
          handlers::same_file::always},
    Route{"textDocument/inlayHint", typed<handlers::InlayHintParams, handlers::inlay_hint>},
    Route{"textDocument/semanticTokens/full", typed<handlers::SemanticTokensParams, handlers::semantic_tokens_full>},
    Route{"textDocument/semanticTokens/full/delta",
          typed<handlers::SemanticTokensDeltaParams, handlers::semantic_tokens_delta>},
    Route{"textDocument/semanticTokens/range",
          typed<handlers::SemanticTokensRangeParams, handlers::semantic_tokens_range>},
    Route{"textDocument/documentSymbol", typed<handlers::DocumentSymbolParams, handlers::document_symbol>,
          handlers::same_file::always},
    Route{"textDocument/codeAction", typed<handlers::CodeActionParams, handlers::code_action>},
    Route{"codeAction/resolve", typed<handlers::CodeActionResolveParams, handlers::code_action_resolve>},
    Route{"tarvex/scopePairs", typed<handlers::ScopePairsParams, handlers::scope_pairs>, handlers::same_file::always},
    Route{"textDocument/prepareRename", typed<handlers::PositionParams, handlers::prepare_rename>},
    Route{"textDocument/rename", typed<handlers::RenameParams, handlers::rename>},
    Route{"textDocument/codeLens", typed<handlers::DocumentSymbolParams, handlers::code_lens>},
    Route{"workspace/executeCommand", typed<handlers::ExecuteCommandParams, handlers::execute_command>},
    Route{"textDocument/diagnostic", typed<handlers::DocumentDiagnosticParams, handlers::document_diagnostic>},
    Route{"workspace/diagnostic", typed<handlers::WorkspaceDiagnosticParams, handlers::workspace_diagnostic>},
    Route{"textDocument/selectionRange", typed<handlers::SelectionRangeParams, handlers::selection_range>,
          handlers::same_file::always},
    Route{"textDocument/completion", typed<handlers::PositionParams, handlers::completion>},
    Route{"textDocument/inlineCompletion", typed<handlers::InlineCompletionParams, handlers::inline_completion>},
    Route{"textDocument/signatureHelp", typed<handlers::PositionParams, handlers::signature_help>},
    Route{"textDocument/prepareCallHierarchy", typed<handlers::PositionParams, handlers::prepare_call_hierarchy>},
    Route{"callHierarchy/incomingCalls", typed<handlers::HierarchyItemParams, handlers::incoming_calls>},
    Route{"callHierarchy/outgoingCalls", typed<handlers::HierarchyItemParams, handlers::outgoing_calls>},
    Route{"textDocument/prepareTypeHierarchy", typed<handlers::PositionParams, handlers::prepare_type_hierarchy>},
    Route{"typeHierarchy/supertypes", typed<handlers::HierarchyItemParams, handlers::supertypes>},
    Route{"typeHierarchy/subtypes", typed<handlers::HierarchyItemParams, handlers::subtypes>},
    Route{"workspace/willRenameFiles", typed<handlers::RenameFilesParams, handlers::will_rename_files>},
    Route{"workspace/symbol", typed<handlers::WorkspaceSymbolParams, handlers::workspace_symbol>},
    Route{"tarvex/moduleHierarchy", typed<handlers::NoParams, handlers::module_hierarchy>},
};

}  // namespace

std::span<const Route> routes() { return Routes; }

const Route* find_route(std::string_view method) {
  const auto found = std::ranges::find(Routes, method, &Route::method);
  return found == Routes.end() ? nullptr : &*found;
}

Response answer_flushed(Server& server, Request request) {
  const Route* route = find_route(request.method);
  std::optional<Outcome> fast = offer_to_large_file_path(server, request);
  Outcome outcome = fast                      ? std::move(*fast)
                    : route && route->handler ? route->handler(server, request.params)
                                              : base::fail(Failure::unhandled_method(request.method));
  if (!outcome) return std::move(outcome.error()).into_response(std::move(request.id));
  return Response::success(std::move(request.id), std::move(*outcome));
}

}  // namespace tarvex_server::server
