// The work-done progress of indexing and the per-file log lines of a scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/server/sink.hpp"
#include "tarvex_server/state/scan.hpp"

namespace tarvex_server::server {

// "1023 B", "1.0 KiB", "1.0 MiB".
std::string size_text(std::uint64_t bytes);

// Sees every event of one scan, in order.
class IndexWatch {
 public:
  IndexWatch(Sink& sink, std::optional<std::string> token, bool logging)
      : sink_(&sink), token_(std::move(token)), logging_(logging) {}

  void see(const state::IndexEvent& event) const;
  // At most about a thousand reports a scan, and always the last.
  void tick(std::uint64_t position, std::uint64_t total, const base::Path& path) const;

  const std::optional<std::string>& token() const { return token_; }
  // The same watch without progress: for steps taken before the list of files is complete.
  IndexWatch without_token() const { return IndexWatch(*sink_, std::nullopt, logging_); }

 private:
  Sink* sink_;
  std::optional<std::string> token_;
  bool logging_;
};

}  // namespace tarvex_server::server
