#include "tarvex_server/server/server.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"

namespace tarvex_server::server {
namespace {

std::optional<base::Path> home_folder() {
  const char* variable = base::HostFlavor == base::Flavor::Windows ? "USERPROFILE" : "HOME";
  const std::optional<std::string> home = base::os::environment_variable(variable);
  if (!home || !base::Path(*home).is_absolute()) return std::nullopt;
  return base::Path(*home).normalize();
}

}  // namespace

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
    : sink(std::move(connection.sender)),
      flags(handover.flags),
      queue(std::move(queue)),
      verbose(handover.verbose),
      from_client(std::move(connection.receiver)),
      disposal(std::move(connection.disposal)),
      started(Clock::now()) {
  workspace.set_client_settings(index_settings(settings));
  workspace.storage_path = std::move(handover.storage_path);
  workspace.roots = std::move(handover.roots);
  workspace.home = home_folder();
}

View Server::view() {
  return {.workspace = workspace,
          .settings = settings,
          .flags = flags,
          .sink = sink,
          .hierarchy_revision = hierarchy_revision,
          .diagnostics_generation = diagnostics_generation,
          .index_complete = index_is_complete(),
          .unsettled = unsettled(),
          .index_short = schedule.index_short,
          .verbose = verbose};
}

void Server::say_cache_notes() {
  for (const std::string& note : workspace.take_cache_notes()) sink.log(2, "tarvex: " + note);
}

bool Server::index_is_complete() const {
  return !schedule.busy() && !schedule.index_pending() && !schedule.index_short && aside.empty() && held.empty();
}

std::uint64_t Server::hierarchy_index_changed() {
  if (hierarchy_revision < std::numeric_limits<std::uint64_t>::max()) ++hierarchy_revision;
  if (flags.hierarchy_view) {
    sink.notify(protocol::method::ModuleHierarchyChanged,
                protocol::encode(protocol::ModuleHierarchyChangedParams{.revision = hierarchy_revision}));
  }
  return hierarchy_revision;
}

std::string milliseconds_since(Clock::time_point start) {
  const auto elapsed = std::max(Clock::now() - start, Clock::duration::zero());
  return fmt::format("{:.2f} ms", std::chrono::duration<double, std::milli>(elapsed).count());
}

}  // namespace tarvex_server::server
