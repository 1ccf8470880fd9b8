// Scans the whole workspace at once, as the server does a step at a time between messages.
#pragma once

#include <utility>

#include "tarvex_server/state/scan.hpp"

namespace tarvex_server::state {

inline void scan_all(Workspace& workspace, bool tracing = false) {
  const auto ignore = [](const IndexEvent&) {};
  Scan scan = begin_scan(workspace, ignore, tracing);
  while (scan_step(workspace, scan, ignore)) {
  }
  finish_scan(workspace, std::move(scan));
}

}  // namespace tarvex_server::state
