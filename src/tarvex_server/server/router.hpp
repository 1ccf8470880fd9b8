// Every request of the editor passes through one routine, which finds the method's handler in a table, decodes the
// parameters into the method's record, runs the handler and turns its outcome into exactly one response.
#pragma once

#include <concepts>
#include <span>
#include <string_view>

#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/message.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

// A handler as the table holds it: the server state and the request's parameters, null when absent.
using Handler = Outcome (*)(Server& server, const Json& params);

// A parameter record reads itself from JSON; the error is the reader's description.
template <class Params>
concept DecodableParams = requires(const Json& json) {
  { Params::decode(json) } -> std::same_as<base::Result<Params>>;
};

template <DecodableParams Params>
Answer<Params> decode(const Json& params) {
  base::Result<Params> decoded = Params::decode(params);
  if (!decoded) return base::fail(Failure::invalid_params(std::move(decoded).error()));
  return std::move(*decoded);
}

// The row of a method whose handler takes its typed record: `typed<HoverParams, hover>`.
template <DecodableParams Params, Outcome (*Run)(Server&, const Params&)>
Outcome typed(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  return Run(server, decoded);
}

// Whether the request can be answered from the document's buffer alone, while other work is pending.
using FromBuffer = bool (*)(const state::Document& document, const Json& params);

struct Route {
  std::string_view method;
  Handler handler = nullptr;
  FromBuffer from_buffer = nullptr;  // none: never answered ahead
};

// Every method that the capabilities promise, in the order of their families.
std::span<const Route> routes();
const Route* find_route(std::string_view method);

// Answers from the current state of the open documents, which the caller has brought up to date.
Response answer_flushed(Server& server, Request request);

}  // namespace tarvex_server::server
