#include "tarvex_server/server/server.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

namespace tarvex_server::server {

void Painted::paint(const RangeKey& range, TokenData data) {
  if (overflowed) return;
  const auto same = std::ranges::find(ranges, range, &std::pair<RangeKey, TokenData>::first);
  if (same != ranges.end()) {
    same->second = std::move(data);
  } else if (ranges.size() < MaxRanges) {
    ranges.emplace_back(range, std::move(data));
  } else {
    overflowed = true;
    ranges.clear();
  }
}

Server::Server(Connection connection, Receiver queue, Handover handover)
    : to_client(std::move(connection.sender)),
      from_client(std::move(connection.receiver)),
      disposal(std::move(connection.disposal)),
      queue(std::move(queue)),
      started(Clock::now()),
      flags(handover.flags),
      verbose(handover.verbose) {
  workspace.set_client_settings(index_settings(settings));
  workspace.storage_path = std::move(handover.storage_path);
  workspace.roots = std::move(handover.roots);
}

bool Server::send(Message message) { return to_client.send(std::move(message)).has_value(); }

void Server::notify(std::string method, Json params) { send(Notification{std::move(method), std::move(params)}); }

void Server::log(int type, std::string message) {
  notify("window/logMessage", Json{{"type", type}, {"message", std::move(message)}});
}

void Server::show(int type, std::string message) {
  notify("window/showMessage", Json{{"type", type}, {"message", std::move(message)}});
}

std::string Server::next_request_id() { return fmt::format("tarvex-{}", request_counter++); }

std::string Server::send_request(std::string method) {
  std::string id = next_request_id();
  send(Request{id, std::move(method), Json()});
  return id;
}

void Server::timing(std::string line) { log(4, "timing: " + line); }

void Server::report_scope(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) log(2, "tarvex: " + problem);
  if (problems.size() == 1) {
    show(2, "tarvex: " + problems.front());
  } else if (problems.size() > 1) {
    show(2, fmt::format("tarvex: {} (and {} more — see the tarvex log)", problems.front(), problems.size() - 1));
  }
}

void Server::say_cache_notes() {
  for (const std::string& note : workspace.take_cache_notes()) log(2, "tarvex: " + note);
}

bool Server::index_is_complete() const {
  return !scanning && !rescanning && !rescan_wanted && !staging && !index_partial && aside.empty() && held.empty();
}

std::uint64_t Server::hierarchy_index_changed() {
  if (hierarchy_revision < std::numeric_limits<std::uint64_t>::max()) ++hierarchy_revision;
  if (flags.hierarchy_view) notify("tarvex/moduleHierarchyChanged", Json{{"revision", hierarchy_revision}});
  return hierarchy_revision;
}

std::string milliseconds_since(Clock::time_point start) {
  const auto elapsed = std::max(Clock::now() - start, Clock::duration::zero());
  return fmt::format("{:.2f} ms", std::chrono::duration<double, std::milli>(elapsed).count());
}

}  // namespace tarvex_server::server
