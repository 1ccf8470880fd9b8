// Requests about a document that is too large to analyse are answered from its text alone, or declined, so that
// they never reach a handler that expects a syntax tree.
#pragma once

#include <optional>

#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/router.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

inline constexpr std::string_view LargeFileReason =
    "this buffer is over tarvex.largeFile.threshold and is open on the large-file fast path";

// The answers of the route table's rows about a document on the large-file path.
namespace large_file {

// The open large document that the request's `textDocument` names; null when it names none.
const state::Document* document_of(const state::Workspace& workspace, const Request& request);

Reply null(const View& view, const state::Document& document, const Request& request);
Reply no_items(const View& view, const state::Document& document, const Request& request);
Reply refused(const View& view, const state::Document& document, const Request& request);
Reply not_formatted(const View& view, const state::Document& document, const Request& request);
Reply tokens_declined(const View& view, const state::Document& document, const Request& request);
// The definition and the references (a thousand at most) of the caret's word, found by its spelling alone.
Reply definition(const View& view, const state::Document& document, const Request& request);
Reply references(const View& view, const state::Document& document, const Request& request);

}  // namespace large_file

}  // namespace tarvex_server::server
