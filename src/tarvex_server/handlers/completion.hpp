// textDocument/completion, textDocument/inlineCompletion and textDocument/signatureHelp: the caret's document and
// offset, the feature, and the answer encoded (null when there is nothing to offer).
#pragma once

#include <optional>
#include <string>

#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct SelectedCompletion {
  protocol::Range range;
  std::string text;

  static constexpr std::string_view Name = "SelectedCompletionInfo";
  static constexpr auto Fields = std::tuple{protocol::codec::field("range", &SelectedCompletion::range),
                                            protocol::codec::field("text", &SelectedCompletion::text)};
};

struct InlineContext {
  std::optional<SelectedCompletion> selected;

  static constexpr std::string_view Name = "InlineCompletionContext";
  static constexpr auto Fields = std::tuple{protocol::codec::field("selectedCompletionInfo", &InlineContext::selected)};
};

struct InlineCompletionParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Position position;
  std::optional<InlineContext> context;

  static constexpr std::string_view Name = "InlineCompletionParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &InlineCompletionParams::text_document),
                 protocol::codec::field("position", &InlineCompletionParams::position),
                 protocol::codec::field("context", &InlineCompletionParams::context)};
};

server::Outcome completion(const server::View& view, const PositionParams& params);
server::Outcome inline_completion(const server::View& view, const InlineCompletionParams& params);
server::Outcome signature_help(const state::Workspace& workspace, const PositionParams& params);

}  // namespace tarvex_server::handlers
