// Reading ahead on the pool: the files a scan's steps are about to take are read and digested on workers meanwhile,
// and so are the files of a walk begun while the first scan is awaited.
#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <numeric>
#include <utility>

#include "base/hash.hpp"
#include "base/in_order.hpp"
#include "base/os/files.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {
namespace {

double milliseconds_since(ScanTrace::Clock::time_point from) {
  return milliseconds_between(from, ScanTrace::Clock::now());
}

// What the step of a file would find on disk, read and digested on a worker. The text is hashed once: with a
// record to make and none cached to compare with, the record's encoding hashes it.
std::optional<ReadAhead> read_and_digest(const base::Path& path, std::optional<std::uint64_t> cached_hash,
                                         bool cache_on, bool tracing) {
  const auto reading = ScanTrace::Clock::now();
  base::Result<std::string> text = base::os::read_text(path);
  if (!text) return std::nullopt;
  ReadAhead ahead{.size = text->size()};
  const bool encoding_hashes = cache_on && !cached_hash;
  if (!encoding_hashes) ahead.hash = base::fnv1a(*text);
  if (tracing) ahead.read_ms = milliseconds_since(reading);
  ahead.includes = includes::scan(*text);
  if (encoding_hashes || cached_hash != ahead.hash) {
    const auto parsing = ScanTrace::Clock::now();
    ahead.facts = tarvex_project::loader::analyse(path, *text);
    ahead.words = ahead.facts->words;
    if (tracing) ahead.parse_ms = milliseconds_since(parsing);
    if (cache_on) {
      const auto encoding = ScanTrace::Clock::now();
      ahead.record = tarvex_project::IndexCache::encode(*ahead.facts, *text);
      ahead.encode_ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(ScanTrace::Clock::now() - encoding).count();
    }
    if (encoding_hashes) ahead.hash = ahead.record ? ahead.record->hash : base::fnv1a(*text);
    ahead.text = *std::move(text);
  }
  return ahead;
}

// A file to read ahead: its size as discovery learned it (0 when it did not), and the content hash of the cache's
// record of it.
struct ToRead {
  const base::Path* path;
  std::uint64_t size = 0;
  std::optional<std::uint64_t> cached_hash;
};

// Hands the files to the pool to be read and digested, and puts the task of each into `into` under its path, in the
// files' order: mostly after everything there.
void read_on_pool(base::Pool& pool, std::span<const ToRead> files, bool cache_on, bool tracing, FilesInHand& into) {
  // The larger files first: the steps take the results in work-list order, and a large file begun last would hold
  // up the steps after it while the other workers have nothing left to do. Files of one size keep their order.
  std::vector<std::size_t> largest_first(files.size());
  std::iota(largest_first.begin(), largest_first.end(), std::size_t{0});
  std::ranges::stable_sort(largest_first, std::ranges::greater{}, [&](std::size_t at) { return files[at].size; });
  using Work = std::function<std::optional<ReadAhead>()>;
  std::vector<Work> works;
  works.reserve(files.size());
  for (const std::size_t at : largest_first) {
    works.emplace_back([path = *files[at].path, cached_hash = files[at].cached_hash, cache_on, tracing] {
      return read_and_digest(path, cached_hash, cache_on, tracing);
    });
  }
  std::vector<base::Pool::Task<std::optional<ReadAhead>>> tasks = pool.submit_all(std::move(works));
  std::vector<base::Pool::Task<std::optional<ReadAhead>>*> task_of(files.size());
  for (std::size_t at = 0; at < largest_first.size(); ++at) task_of[largest_first[at]] = &tasks[at];
  for (std::size_t at = 0; at < files.size(); ++at)
    into.emplace_hint(into.end(), *files[at].path, std::move(*task_of[at]));
}

}  // namespace

namespace scan_parts {

void read_ahead(Workspace& workspace, Scan& scan) {
  base::Pool& pool = workspace.scan_pool();
  if (pool.threads() == 1) return;
  // Files differ in size by a thousand times, and a worker may be held up by a large one or by the machine: the
  // steps then wait for its file, and the others need enough in hand to keep busy meanwhile. Eight files a thread
  // kept them busy only a fraction of the time on a loaded machine; thirty-two keep them busy, and what is in hand
  // stays a small part of a large project.
  const std::size_t window = std::max<std::size_t>(workspace.read_ahead_window.value_or(32 * pool.threads()), 1);
  // What the steps took is made up for a quarter of the window at a time: handing files over one a step cost the
  // server thread a lock and a wake-up for each of them.
  const std::size_t batch = std::max<std::size_t>(window / 4, 1);
  while (!scan.ahead_at.empty() && scan.ahead_at.front() < scan.position) scan.ahead_at.pop_front();
  scan.ahead_end = std::max(scan.ahead_end, scan.position);
  if (scan.ahead_at.size() + batch > window) return;
  std::vector<ToRead> handed;
  // Past the open files the list is in path order, as the cache and the sizes are: each search starts with the entry
  // after the one the last found, and a file after every one in hand is not in hand.
  base::InOrder<const std::map<base::Path, tarvex_project::index_cache::Entry>> entries;
  base::InOrder<decltype(scan.sizes)> sizes;
  const auto in_hand = [&](const base::Path& path) {
    return !scan.ahead.empty() && !(std::prev(scan.ahead.end())->first < path) && scan.ahead.contains(path);
  };
  for (; scan.ahead_end < scan.work_list.size() && scan.ahead_at.size() < window; ++scan.ahead_end) {
    const base::Path& path = scan.work_list[scan.ahead_end];
    if (scan.texts.contains(path) || scan.analyzed.facts.contains(path)) continue;
    scan.ahead_at.push_back(scan.ahead_end);
    if (in_hand(path)) continue;
    ToRead file{.path = &path};
    if (const auto entry = entries.find(workspace.cache.entries(), path); entry != workspace.cache.entries().end()) {
      file.cached_hash = entry->second.hash;
    }
    if (const auto size = sizes.find(scan.sizes, path); size != scan.sizes.end()) file.size = size->second;
    handed.push_back(file);
  }
  read_on_pool(pool, handed, workspace.cache.enabled(), scan.trace.tracing, scan.ahead);
}

std::optional<ReadAhead> take_ahead(Scan& scan, const base::Path& path) {
  // Past the open files and their neighbours the list is in path order, so the file is mostly the first in hand.
  const bool first = !scan.ahead.empty() && scan.ahead.begin()->first == path;
  const auto found = first ? scan.ahead.begin() : scan.ahead.find(path);
  if (found == scan.ahead.end()) return std::nullopt;
  base::Pool::Task<std::optional<ReadAhead>> task = std::move(found->second);
  scan.ahead.erase(found);
  return task.take();
}

}  // namespace scan_parts

base::Pool& Workspace::scan_pool() {
  if (!scan_pool_) scan_pool_ = std::make_shared<base::Pool>(scan_threads.value_or(0));
  return *scan_pool_;
}

// How many windows of files with a cached record a start reads ahead while it waits.
constexpr std::size_t CachedWindows = 8;

void FilesAhead::walked(const std::vector<discover::Found>& files) {
  std::unique_lock lock(mutex_);
  std::vector<base::Path>& listed = files_.emplace();
  listed.reserve(files.size());
  for (const discover::Found& file : files) listed.push_back(file.path);
  if (hashes_) hand_over(lock);
}

void FilesAhead::cached(std::map<base::Path, std::uint64_t> hashes) {
  std::unique_lock lock(mutex_);
  hashes_ = std::move(hashes);
  if (files_) hand_over(lock);
}

FilesInHand FilesAhead::take() {
  const std::scoped_lock lock(mutex_);
  closed_ = true;
  return std::exchange(handed_, {});
}

void FilesAhead::hand_over(std::unique_lock<std::mutex>& lock) {
  if (closed_) return;
  const std::vector<base::Path> files = *std::move(files_);
  const std::map<base::Path, std::uint64_t> hashes = *std::move(hashes_);
  lock.unlock();
  // In the order the steps take them when nothing is open, which is the walk's: all of them are handed over at once,
  // so no size puts one before another.
  std::vector<ToRead> handed;
  base::InOrder<const std::map<base::Path, std::uint64_t>> hashed;
  std::size_t analysed = 0;
  for (const base::Path& file : files) {
    ToRead read{.path = &file};
    if (const auto hash = hashed.find(hashes, file); hash != hashes.end()) read.cached_hash = hash->second;
    // A record may be stale, but most are not: what the pool makes of a file whose record is current is small.
    if ((!read.cached_hash && ++analysed > window_) || handed.size() == CachedWindows * window_) break;
    handed.push_back(read);
  }
  FilesInHand tasks;
  read_on_pool(pool_, handed, true, false, tasks);
  lock.lock();
  if (closed_) return;  // the tasks go, and with them what they have not begun
  handed_ = std::move(tasks);
}

}  // namespace tarvex_server::state
