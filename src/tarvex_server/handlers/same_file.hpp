// Which held requests the document's buffer can answer ahead of the queue: the caret of the request's parameters,
// and one test for each kind of request, as the router's rows name them.
#pragma once

#include <cstdint>
#include <optional>

#include "tarvex_server/server/message.hpp"
#include "tarvex_server/state/document.hpp"

namespace tarvex_server::handlers::same_file {

// The byte of the parameters' "position"; none when there is none or it does not decode.
std::optional<std::uint32_t> at_caret(const state::Document& document, const server::Json& params);

// What a document's own text answers whatever the caret: its outline, folds, pairs and selections.
bool always(const state::Document& document, const server::Json& params);
// A request that waits for the queue even when the buffer is up to date.
bool never(const state::Document& document, const server::Json& params);
bool definition(const state::Document& document, const server::Json& params);
bool type_definition(const state::Document& document, const server::Json& params);
bool references(const state::Document& document, const server::Json& params);
bool highlight(const state::Document& document, const server::Json& params);
bool hover(const state::Document& document, const server::Json& params);
bool rename(const state::Document& document, const server::Json& params);

}  // namespace tarvex_server::handlers::same_file
