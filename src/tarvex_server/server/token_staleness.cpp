// When the server has nothing to do, it checks whether colours it gave the editor went stale because the index
// moved under them, and asks the editor once to paint again.
#include <algorithm>

#include <fmt/format.h>

#include "tarvex_server/features/tokens.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

bool painted_stale(const Painted& painted, const state::Document& document) {
  if (painted.overflowed) return true;
  return std::ranges::any_of(painted.ranges, [&](const std::pair<RangeKey, TokenData>& entry) {
    const auto& [range, data] = entry;
    return features::tokens::range_answer(document, {{range[0], range[1]}, {range[2], range[3]}}) != data;
  });
}

}  // namespace

bool Server::token_answer_stale(const std::string& uri, const state::Document& document) const {
  if (const auto answer = colours.answers.find(uri); answer != colours.answers.end())
    return features::tokens::semantic_tokens(document) != answer->second.data;
  const auto painted = colours.painted.find(uri);
  return painted != colours.painted.end() && painted_stale(painted->second, document);
}

void Server::check_token_staleness() {
  if (schedule.index_pending() || !aside.empty() || !held.empty()) return;
  const bool marked =
      std::ranges::any_of(workspace.documents(), [](const auto& entry) { return entry.second.colours_moved; });
  if (hierarchy_revision == colours.revision_seen && !marked) return;
  colours.revision_seen = hierarchy_revision;
  const std::vector<std::string> moved = workspace.take_moved_colours();
  std::size_t stale = 0;
  if (flags.semantic_tokens_refresh) {
    const Clock::time_point start = Clock::now();
    for (const auto& [uri, document] : workspace.documents()) {
      if (document.large || std::ranges::find(dirty, uri, &std::pair<std::string, std::string>::first) != dirty.end())
        continue;
      const bool examined = colours.ranges_while_holding.contains(uri) || colours.full_while_holding.contains(uri) ||
                            std::ranges::binary_search(moved, uri);
      if (examined && token_answer_stale(uri, document)) ++stale;
    }
    if (verbose) {
      sink.timing(fmt::format("semantic tokens: {} stale buffer(s) of {} moved by the index, checked in {}", stale,
                              moved.size(), milliseconds_since(start)));
    }
  }
  colours.ranges_while_holding.clear();
  colours.full_while_holding.clear();
  if (stale > 0) sink.request(protocol::method::SemanticTokensRefresh);
}

}  // namespace tarvex_server::server
