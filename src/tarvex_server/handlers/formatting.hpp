// textDocument/formatting, rangeFormatting, rangesFormatting and willSaveWaitUntil: the open document, its
// settings, the formatter, and one edit over the whole text or none.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/function_ref.hpp"
#include "base/result.hpp"
#include "tarvex_core/format_settings.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/kept.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct FormattingParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::FormattingOptions options;

  static constexpr std::string_view Name = "DocumentFormattingParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &FormattingParams::text_document),
                                            protocol::codec::field("options", &FormattingParams::options)};
};

struct RangeFormattingParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Range range;
  protocol::FormattingOptions options;

  static constexpr std::string_view Name = "DocumentRangeFormattingParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &RangeFormattingParams::text_document),
                 protocol::codec::field("range", &RangeFormattingParams::range),
                 protocol::codec::field("options", &RangeFormattingParams::options)};
};

using protocol::RangesFormattingParams;

struct WillSaveParams {
  protocol::TextDocumentIdentifier text_document;

  static constexpr std::string_view Name = "WillSaveTextDocumentParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &WillSaveParams::text_document)};
};

// What the editor's settings under `tarvex` say about formatting, each word checked: one that names nothing is
// left unset.
tarvex_core::FormatSettings client_format(const server::ClientSettings& settings);

// Shows and logs a problem of the project configuration, the first time the document reports one.
void warn_about_config(server::Sink& sink, server::FormatMemo& memo, const std::string& uri,
                       const std::optional<std::string>& problem);

// Keeps the automatic styles in step with a notification the server has just handled: an opened, closed, renamed or
// deleted document is inferred afresh, and so is one whose whole text was replaced; a changed project file forgets
// them all. New client settings forget them all too; the server does that itself when it applies them.
namespace auto_styles {
// The text the server holds for a document now, edits not yet analysed included.
using NewestText = base::FunctionRef<std::string_view(std::string_view uri)>;

void forget_document(server::FormatMemo& memo, const server::Json& params);
void follow_change(server::FormatMemo& memo, const server::Json& params, NewestText newest_text);
void forget_renamed(server::FormatMemo& memo, const server::Json& params);
void forget_deleted(server::FormatMemo& memo, const server::Json& params);
void follow_watched_files(server::FormatMemo& memo, const server::Json& params);
}  // namespace auto_styles

// The answer of a formatting request: no edit, one edit, or a reason told to the user and no edit.
struct FormattingOutcome {
  std::optional<server::Json> edit;    // a text edit
  std::optional<std::string> failure;  // why nothing was formatted
};
server::Outcome formatting_answer(server::Sink& sink, const FormattingOutcome& outcome);

server::Outcome formatting(const server::View& view, server::FormatMemo& memo, const FormattingParams& params);
server::Outcome range_formatting(const server::View& view, server::FormatMemo& memo,
                                 const RangeFormattingParams& params);
server::Outcome ranges_formatting(const server::View& view, server::FormatMemo& memo,
                                  const RangesFormattingParams& params);
server::Outcome will_save_wait_until(const server::View& view, server::FormatMemo& memo, const WillSaveParams& params);

}  // namespace tarvex_server::handlers
