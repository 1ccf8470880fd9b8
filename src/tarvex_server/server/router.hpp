// Every message of the editor passes through one table: a method's row holds its handler and every property the
// scheduler asks about, so that a method is named nowhere else. A request's row decodes the parameters into the
// method's record, runs the handler and turns its outcome into exactly one response.
#pragma once

#include <concepts>
#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/message.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

// A handler's answer; `found_nothing` is what a row deferred when empty looks at. The note is shown to the user as
// the answer goes out, so that a deferred answer says it once.
struct Answered {
  Json result;
  bool found_nothing = false;
  std::string note;
};
using Reply = Answer<Answered>;

// A handler as the table holds it: the server state and the request's parameters, null when absent.
using Handler = Reply (*)(Server& server, const Json& params);

// A parameter record that the codec cannot read from its members' names alone, as the arguments of a command, reads
// itself from JSON; the error is the reader's description.
template <class Params>
concept ReadsItself = requires(const Json& json) {
  { Params::decode(json) } -> std::same_as<base::Result<Params>>;
};
template <class Params>
concept DecodableParams = ReadsItself<Params> || protocol::codec::Record<Params>;

template <DecodableParams Params>
Answer<Params> decode(const Json& params) {
  if constexpr (ReadsItself<Params>) {
    base::Result<Params> decoded = Params::decode(params);
    if (!decoded) return base::fail(Failure::invalid_params(std::move(decoded).error()));
    return std::move(*decoded);
  } else {
    return protocol::codec::decode<Params>(params);
  }
}

// The row of a method that only reads the workspace: its handler sees nothing else, and nothing it could change.
template <DecodableParams Params, Outcome (*Run)(const state::Workspace&, const Params&)>
Reply reading(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  return Answered{.result = TRY(Run(std::as_const(server.workspace), decoded))};
}

// The row of a method that reads more than the workspace (the settings, what the editor declared, how far the index
// is) or tells the editor something besides its answer: its handler is given a view of the server.
template <DecodableParams Params, Outcome (*Run)(const View&, const Params&)>
Reply viewing(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  return Answered{.result = TRY(Run(server.view(), decoded))};
}

// The row of a method that may take more files into the index before it answers, as a rename takes in the files
// that spell the name: its handler is given a view and the one way to widen the index.
template <DecodableParams Params, Outcome (*Run)(const View&, Widen, const Params&)>
Reply widening(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  const auto widen = [&server](std::span<const base::Path> files) { server.reindex_around(files); };
  return Answered{.result = TRY(Run(server.view(), widen, decoded))};
}

// The one cache of the server that a reading row keeps its results in.
template <class Kept>
Kept& kept_by(Server& server);
template <>
inline Colours& kept_by<Colours>(Server& server) {
  return server.colours;
}
template <>
inline FormatMemo& kept_by<FormatMemo>(Server& server) {
  return server.formatting;
}
template <>
inline features::lint_project::ProblemLog& kept_by<features::lint_project::ProblemLog>(Server& server) {
  return server.diagnostics_memo;
}

// The row of a reading method that keeps what it found in one cache, and can change nothing else:
// `keeping<SemanticTokensParams, Colours, semantic_tokens_full>`.
template <DecodableParams Params, class Kept, Outcome (*Run)(const View&, Kept&, const Params&)>
Reply keeping(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  Kept& kept = kept_by<Kept>(server);
  try {
    return Answered{.result = TRY(Run(server.view(), kept, decoded))};
  } catch (const std::bad_alloc&) {
    // The cache may hold half of what the handler was keeping; it is only a cache, so it starts again empty.
    kept = Kept{};
    throw;
  }
}

using Places = Answer<std::vector<protocol::Location>>;

// The places that still name a file: the index may still hold one moved or deleted without a word from the editor.
Answered places_answer(Server& server, std::vector<protocol::Location> found, std::string note = {});

// The row of a method that reads the workspace and answers with places, none when nothing was found.
template <DecodableParams Params, Places (*Run)(const state::Workspace&, const Params&)>
Reply places(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  return places_answer(server, TRY(Run(std::as_const(server.workspace), decoded)));
}

// The same for a method that may say why it found fewer places than one would expect: its handler answers a record
// of `places` and a `note`, empty when there is nothing to say.
template <DecodableParams Params, auto Run>
Reply noted_places(Server& server, const Json& params) {
  const Params decoded = TRY(decode<Params>(params));
  auto noted = TRY(Run(std::as_const(server.workspace), decoded));
  return places_answer(server, std::move(noted.places), std::move(noted.note));
}

// Whether the request can be answered from the document's buffer alone, while other work is pending.
using FromBuffer = bool (*)(const state::Document& document, const Json& params);

// The answer about a document too large to analyse, from its text alone.
using LargeFileAnswer = Reply (*)(const View& view, const state::Document& document, const Request& request);

// What may answer a request ahead of the messages still waiting before it.
enum class Ahead : std::uint8_t {
  Never,
  Buffer,           // the document's buffer, brought up to date, when `from_buffer` says it alone answers
  Tokens,           // its painted tokens, when no change to it waits
  TokensOnRefresh,  // the same, when the editor can be asked to paint again what went stale
};

struct Route {
  std::string_view method;
  Handler handler = nullptr;
  Ahead ahead = Ahead::Never;
  FromBuffer from_buffer = nullptr;      // with Ahead::Buffer
  bool changes_state = false;            // nothing overtakes it, and it waits while a scan runs
  bool deferred_when_empty = false;      // found nothing during a scan: answered after the next publish
  LargeFileAnswer large_file = nullptr;  // none: the handler answers as for any document
  // Its answer holds edits of the document it names that carry no version: void once that changes again. (A
  // workspace edit names the version it was made for where the editor takes versions, and the editor judges it.)
  bool edits_its_document = false;
  // It reads the completion candidates, which a run of document notifications may owe until after its answer.
  bool reads_candidates = false;
};

// Every method that the capabilities promise, in the order of their families.
std::span<const Route> routes();
const Route* find_route(std::string_view method);

// Answers from the current state of the open documents, which the caller has brought up to date.
struct Routed {
  Response response;
  bool found_nothing = false;
  std::string note;
};
Routed route_request(Server& server, Request&& request);
// Sends the note in the log and as a message, then the answer it is about; false when the writer is gone.
bool deliver(Sink& sink, Routed&& routed);
inline Response answer_flushed(Server& server, Request request) {
  return route_request(server, std::move(request)).response;
}

// Which open documents a notification can change.
enum class Reach : std::uint8_t {
  One,   // the one its parameters name, or any when they name none
  None,  // none that a buffer request reads
  All,
};

using NotificationHandler = void (*)(Server& server, const Json& params);

struct NotificationRoute {
  std::string_view method;
  NotificationHandler handler = nullptr;
  Reach reach = Reach::All;
  bool flushes = true;               // brings every waiting buffer up to date before it is handled
  bool buffer_requests_pass = true;  // a buffer request behind it in the batch may be answered first
  bool widens_scope = false;         // may open a directory to the index that the rest of the batch waits for
  bool changes_state = true;         // what comes after it waits for it
  bool document = false;             // its publications wait for the end of a run of them (`OwedPublications`)
  bool edits_text = false;           // changes the text of the open document its parameters name
};

// A notification not in the table is handled as one that may change every document, and does nothing itself.
const NotificationRoute& find_notification(std::string_view method);
void route_notification(Server& server, const Notification& notification);

}  // namespace tarvex_server::server
