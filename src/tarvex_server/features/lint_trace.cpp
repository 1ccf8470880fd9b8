#include "tarvex_server/features/lint_trace.hpp"

#include <fmt/core.h>

namespace tarvex_server::features::lint_trace {
namespace {

// Only the server thread lints, so each thread has its own and nothing is shared.
thread_local bool Armed = false;
thread_local bool InFlush = false;
thread_local Trace Groups;

constexpr std::string_view FenceWords[] = {"skipped", "computed", "memo"};
constexpr std::string_view SnapshotWords[] = {"none", "miss", "hit"};

}  // namespace

std::string Group::fields() const {
  return fmt::format(
      "config={:.2f}ms build={:.2f}ms lint={:.2f}ms fence={:.2f}ms serialize={:.2f}ms passes={} rules={} "
      "violations={} actions={} waivers={} toml={} fences={} snapshot={}",
      config, build, lint, fence, serialize, passes, rules, violations, actions, waivers, toml,
      FenceWords[static_cast<int>(fences)], SnapshotWords[static_cast<int>(snapshot)]);
}

void arm(bool on) { Armed = on; }
bool armed() { return Armed; }
void set_in_flush(bool on) { InFlush = on; }
Group& current() { return InFlush ? Groups.flush : Groups.request; }
Trace& trace() { return Groups; }

void saw_fences(Fences state) {
  if (Armed) current().fences = state;
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto span = std::chrono::steady_clock::now() - start;
  if (span.count() < 0) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
  return static_cast<double>(seconds.count()) * 1000 + static_cast<double>(nanos.count()) / 1e6;
}

}  // namespace tarvex_server::features::lint_trace
