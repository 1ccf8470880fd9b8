// Requests about a document that is too large to analyse are answered from its text alone, or declined, so that
// they never reach a handler that expects a syntax tree.
#pragma once

#include <optional>

#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

inline constexpr std::string_view LargeFileReason =
    "this buffer is over tarvex.largeFile.threshold and is open on the large-file fast path";

// None: route the request as usual.
std::optional<Outcome> offer_to_large_file_path(Server& server, const Request& request);

// The answer of a formatting request: no edit, one edit, or a reason told to the user and no edit.
struct FormattingOutcome {
  std::optional<Json> edit;            // a text edit
  std::optional<std::string> failure;  // why nothing was formatted
};
Outcome edits(Server& server, const FormattingOutcome& outcome);

}  // namespace tarvex_server::server
