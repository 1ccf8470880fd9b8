// The index cache as the scan sees it: digests stored under a file's path and the hash of its content.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/path.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::state {

// Nothing here reports a failure: a cache that cannot be read or written only costs time.
class FactStore {
 public:
  virtual ~FactStore() = default;

  // The stored digest of the path when it was stored for this content; none when absent, stale or damaged.
  virtual std::optional<vlog_semantic::workspace::FileFacts> lookup(const base::Path& path,
                                                                    std::uint64_t content_hash) = 0;
  // Stores the digest of this text, unless the same is stored already.
  virtual void record(const vlog_semantic::workspace::FileFacts& facts, std::string_view text) = 0;
  // Rewrites the file to hold the live files of the index only, unless it does already.
  virtual void compact(const vlog_semantic::workspace::WorkspaceIndex& index) = 0;
};

}  // namespace tarvex_server::state
