#include "tarvex_server/server/index_store.hpp"

#include "tarvex_project/index_cache.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_server::server {
namespace {

class CacheStore : public state::FactStore {
 public:
  explicit CacheStore(tarvex_project::IndexCache cache) : cache_(std::move(cache)) {}

  std::optional<vlog_semantic::workspace::FileFacts> lookup(const base::Path& path,
                                                            std::uint64_t content_hash) override {
    const auto found = cache_.entries().find(path);
    if (found == cache_.entries().end() || found->second.hash != content_hash) return std::nullopt;
    std::optional<vlog_semantic::workspace::FileFacts> facts = vlog_semantic::workspace::decode(found->second.record);
    if (facts && facts->path != path) return std::nullopt;
    return facts;
  }
  void record(const vlog_semantic::workspace::FileFacts& facts, std::string_view text) override {
    cache_.record(facts, text);
  }
  void compact(const vlog_semantic::workspace::WorkspaceIndex&) override { cache_.compact(); }

 private:
  tarvex_project::IndexCache cache_;
};

}  // namespace

std::unique_ptr<state::FactStore> open_index_store(const base::Path& directory) {
  tarvex_project::IndexCache cache = tarvex_project::IndexCache::load(directory, tarvex_project::IndexCache());
  if (!cache.enabled()) return nullptr;
  return std::make_unique<CacheStore>(std::move(cache));
}

}  // namespace tarvex_server::server
