// Which held requests the document's buffer can answer ahead of the queue: the caret of the request's parameters,
// and the test of its method.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "tarvex_server/server/server.hpp"
#include "tarvex_server/state/document.hpp"

namespace tarvex_server::handlers::same_file {

// The byte of the parameters' "position"; none when there is none or it does not decode.
std::optional<std::uint32_t> at_caret(const state::Document& document, const server::Json& params);
bool answered_by_the_buffer(const state::Document& document, std::string_view method, const server::Json& params);

// The same tests in the form the router's table holds.
bool always(const state::Document& document, const server::Json& params);
bool definition(const state::Document& document, const server::Json& params);
bool type_definition(const state::Document& document, const server::Json& params);
bool references(const state::Document& document, const server::Json& params);
bool highlight(const state::Document& document, const server::Json& params);
bool hover(const state::Document& document, const server::Json& params);

}  // namespace tarvex_server::handlers::same_file
