// The file step: one file of the work list into the scan's results, its digest taken from its open buffer, from the
// cache, from what was read ahead or from its own analysis; and the cached records that steps leave undecoded.
#include <chrono>
#include <new>
#include <set>
#include <utility>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {
namespace {

// One file of the work list into the scan's results.
void step_file(Workspace& workspace, Scan& scan, Watcher watcher) {
  const std::uint32_t position = scan.position++;
  const base::Path& path = scan.work_list[position];
  workspace.open_store(&scan.trace);
  scan_parts::read_ahead(workspace, scan);
  // Each map the step takes from is searched once for the file.
  const auto buffer = scan.texts.find(path);
  const auto analyzed = scan.analyzed.facts.find(path);
  const bool held = buffer != scan.texts.end() || analyzed != scan.analyzed.facts.end();

  std::string text;
  std::optional<ReadAhead> ahead;
  const auto reading = scan.trace.now();
  if (buffer != scan.texts.end()) {
    text = std::move(buffer->second);
    scan.texts.erase(buffer);
  } else if ((ahead = scan_parts::take_ahead(scan, path))) {
    ++scan.trace.read_ahead;
    if (ahead->text) text = *std::move(ahead->text);
    scan.trace.read += ahead->read_ms;
    if (scan.trace.tracing) scan.trace.read_bytes += ahead->size;
  } else if (auto read = base::os::read_text(path)) {
    text = *std::move(read);
    scan.trace.add(&ScanTrace::read, reading);
    if (scan.trace.tracing) scan.trace.read_bytes += text.size();
  } else {
    scan.unreadable.push_back(path);
    return;
  }
  if (held) workspace.absorbed.record(path);

  std::optional<FileFacts> facts;
  std::optional<std::vector<std::string>> words;
  if (analyzed != scan.analyzed.facts.end()) {
    facts = std::move(analyzed->second);
    scan.analyzed.facts.erase(analyzed);
  }
  if (auto found = scan.analyzed.words.find(path); found != scan.analyzed.words.end()) {
    words = std::move(found->second);
    scan.analyzed.words.erase(found);
  }
  const auto event = [&](IndexEvent::Kind kind) {
    watcher({.kind = kind, .position = position, .count = scan.work_list.size(), .path = path});
  };
  std::optional<std::uint64_t> checksum;
  bool undecoded = false;
  if (facts) {
    event(IndexEvent::Kind::Analyzed);
    ++scan.trace.buffer_files;
    checksum = workspace.cache.record(*facts, text);
  } else if (std::optional<tarvex_project::index_cache::Entry> entry =
                 workspace.cache.take_hashed(path, ahead ? ahead->hash : base::fnv1a(text))) {
    ++scan.cached;
    event(IndexEvent::Kind::Cached);
    checksum = entry->checksum;
    scan.undecoded.insert_or_assign(scan.undecoded.end(), path, std::move(entry->record));
    undecoded = true;
    facts = FileFacts{.path = path};
  } else {
    // The record the worker saw is no longer the cache's: the text it let go is read again.
    if (ahead && !ahead->text) {
      base::Result<std::string> read = base::os::read_text(path);
      if (!read) {
        scan.unreadable.push_back(path);
        return;
      }
      text = *std::move(read);
    }
    event(IndexEvent::Kind::Indexing);
    if (ahead && ahead->facts) {
      facts = std::move(ahead->facts);
      words = std::move(ahead->words);
      scan.trace.parse += ahead->parse_ms;
      checksum = ahead->record ? workspace.cache.keep(path, std::move(ahead->record), ahead->encode_ns)
                               : workspace.cache.record(*facts, text);
    } else {
      const auto parsing = scan.trace.now();
      facts = tarvex_project::loader::analyse(path, text);
      scan.trace.add(&ScanTrace::parse, parsing);
      checksum = workspace.cache.record(*facts, text);
    }
  }
  if (!words && !undecoded) words = facts->words;
  note_checksum(workspace, scan, facts->path, checksum);

  // Most files include nothing, which a file without an entry tells as well.
  includes::keep_or_drop_entry(scan.includes, path, ahead ? std::move(ahead->includes) : includes::scan(text));
  if (words) scan.words.insert_or_assign(scan.words.end(), path, std::move(*words));
  scan.facts.push_back(std::move(*facts));
  scan.facts_at.push_back(position);
}

}  // namespace

namespace scan_parts {

void step_file_or_leave_out(Workspace& workspace, Scan& scan, Watcher watcher) {
  const std::uint32_t position = scan.position;
  const std::size_t facts = scan.facts.size();
  const std::size_t facts_at = scan.facts_at.size();
  try {
    step_file(workspace, scan, watcher);
  } catch (const std::bad_alloc&) {
    const base::Path& path = scan.work_list[position];
    scan.position = position + 1;
    scan.facts.erase(scan.facts.begin() + static_cast<std::ptrdiff_t>(facts), scan.facts.end());
    scan.facts_at.erase(scan.facts_at.begin() + static_cast<std::ptrdiff_t>(facts_at), scan.facts_at.end());
    scan.words.erase(path);
    scan.includes.erase(path);
    scan.undecoded.erase(path);
    scan.record_checksums.erase(path);
    scan.unreadable.push_back(path);
    scan.problems.push_back(path.display() + ": out of memory; not indexed");
  }
}

}  // namespace scan_parts

void note_checksum(const Workspace& workspace, Scan& scan, const base::Path& path,
                   std::optional<std::uint64_t> checksum) {
  if (!scan.index_edits) scan.index_edits = workspace.index_edits();
  if (checksum) {
    scan.record_checksums.insert_or_assign(scan.record_checksums.end(), path, *checksum);
  } else {
    scan.record_checksums.erase(path);
  }
}

void decode_held(Workspace& workspace, Scan& scan) {
  if (scan.undecoded.empty()) return;
  struct Held {
    FileFacts* facts;
    std::map<base::Path, tarvex_project::index_cache::Record>::iterator record;
    std::optional<FileFacts> decoded;
    std::uint64_t ns = 0;
  };
  std::vector<Held> held;
  std::set<base::Path> claimed;
  for (FileFacts& facts : scan.facts) {
    const auto record = scan.undecoded.find(facts.path);
    if (record != scan.undecoded.end() && claimed.insert(facts.path).second) held.push_back({&facts, record});
  }
  // Each record decodes by itself; what the cache counts of it, and a file that has to be analysed after all, are
  // the server's, in the order of the files.
  workspace.scan_pool().for_each(held.size(), [&](std::size_t at) {
    const auto from = ScanTrace::Clock::now();
    held[at].decoded = tarvex_project::loader::decode(held[at].facts->path, held[at].record->second.text);
    held[at].ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ScanTrace::Clock::now() - from).count();
  });
  for (Held& each : held) {
    FileFacts& facts = *each.facts;
    workspace.cache.count_decoded(each.record->second.text, each.decoded.has_value(), each.ns);
    if (each.decoded) {
      facts = *std::move(each.decoded);
    } else if (const auto text = base::os::read_text(facts.path)) {
      facts = tarvex_project::loader::analyse(facts.path, *text);
      note_checksum(workspace, scan, facts.path, workspace.cache.record(facts, *text));
      scan.includes.insert_or_assign(facts.path, includes::scan(*text));
    }
    scan.words.try_emplace(facts.path, facts.words);
    scan.undecoded.erase(each.record);
  }
}

}  // namespace tarvex_server::state
