// textDocument/onTypeFormatting: after a line break the new line's indentation and an automatic `end`; after a
// semicolon the statement's line formatted. Always an array of edits, never null.
#pragma once

#include <string>

#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/server/kept.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct OnTypeFormattingParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Position position;
  std::string ch;
  protocol::FormattingOptions options;

  static constexpr std::string_view Name = "DocumentOnTypeFormattingParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &OnTypeFormattingParams::text_document),
                 protocol::codec::field("position", &OnTypeFormattingParams::position),
                 protocol::codec::field("ch", &OnTypeFormattingParams::ch),
                 protocol::codec::field("options", &OnTypeFormattingParams::options)};
};

server::Outcome on_type_formatting(const server::View& view, server::FormatMemo& memo,
                                   const OnTypeFormattingParams& params);

}  // namespace tarvex_server::handlers
