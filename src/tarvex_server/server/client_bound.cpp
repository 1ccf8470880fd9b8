// What request handlers hand back to the editor through the server: workspace edits, and the colours it was given.
#include <fmt/format.h>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {

Outcome deliver(const View& view, const std::string& label, Json edit) {
  if (!view.flags.apply_edit) return edit;
  view.sink.request(
      protocol::method::ApplyEdit,
      protocol::encode(protocol::ApplyWorkspaceEditParams{.label = "tarvex: " + label, .edit = std::move(edit)}),
      PendingApplyEdit{label});
  return Json();
}

std::string Colours::remember(const std::string& uri, TokenData data, bool unsettled) {
  ranges_while_holding.erase(uri);
  painted.erase(uri);
  // Answered while the index was incomplete, the colours may go stale once it is complete.
  if (unsettled) {
    full_while_holding.insert(uri);
  } else {
    full_while_holding.erase(uri);
  }
  std::string result_id = std::to_string(++last_result_id);
  answers.insert_or_assign(uri, TokenAnswer{result_id, std::move(data)});
  return result_id;
}

void Colours::paint(const std::string& uri, const RangeKey& range, TokenData data, bool unsettled) {
  painted[uri].paint(range, std::move(data));
  if (unsettled) ranges_while_holding.insert(uri);
}

void Colours::forget(std::string_view uri) {
  const auto drop = [uri](auto& keyed) {
    if (const auto found = keyed.find(uri); found != keyed.end()) keyed.erase(found);
  };
  drop(answers);
  drop(painted);
  drop(ranges_while_holding);
  drop(full_while_holding);
}

}  // namespace tarvex_server::server
