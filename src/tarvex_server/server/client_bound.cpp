// What request handlers hand back to the editor through the server: workspace edits, a formatting warning once
// per document, and the last full semantic-token answer of each document.
#include <fmt/format.h>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

Outcome Server::deliver(const std::string& label, Json edit) {
  if (!flags.apply_edit) return edit;
  std::string id = next_request_id();
  send(Request{
      id, std::string(protocol::method::ApplyEdit),
      protocol::encode(protocol::ApplyWorkspaceEditParams{.label = "tarvex: " + label, .edit = std::move(edit)})});
  pending.insert_or_assign(id_key(RequestId(std::move(id))), PendingApplyEdit{label});
  return Json();
}

void Server::warn_about_config(const std::string& uri, const std::optional<std::string>& problem) {
  if (!problem || !config_warned.insert(uri).second) return;
  const std::string message = fmt::format("tarvex: {} — formatting with default settings", *problem);
  show(2, message);
  log(2, message);
}

std::string Server::remember_tokens(const std::string& uri, TokenData data) {
  viewport.ranges_while_holding.erase(uri);
  viewport.painted.erase(uri);
  // Answered while the index was incomplete, the colours may go stale once it is complete.
  if (scanning || viewport.widening || staging || !aside.empty() || !held.empty()) {
    viewport.full_while_holding.insert(uri);
  } else {
    viewport.full_while_holding.erase(uri);
  }
  std::string result_id = std::to_string(++token_result_id);
  token_answers.insert_or_assign(uri, TokenAnswer{result_id, std::move(data)});
  return result_id;
}

}  // namespace tarvex_server::server
