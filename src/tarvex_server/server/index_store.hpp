// The index cache file as the workspace state keeps digests in it.
#pragma once

#include <memory>

#include "base/path.hpp"
#include "tarvex_server/state/store.hpp"

namespace tarvex_server::server {

// The cache kept in `directory`; it starts afresh when the file's header is foreign or damaged.
std::unique_ptr<state::FactStore> open_index_store(const base::Path& directory);

}  // namespace tarvex_server::server
