#include "tarvex_server/state/scan_trace.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "tarvex_server/state/candidates.hpp"
#include "tarvex_server/state/includes.hpp"

namespace tarvex_server::state {
namespace {

std::uint64_t kib(std::uint64_t bytes) { return bytes >> 10; }
double ms(std::uint64_t ns) { return static_cast<double>(ns) / 1e6; }

// What the cache added since the baseline, never below zero.
void subtract(tarvex_project::index_cache::Statistics& into, const tarvex_project::index_cache::Statistics& now) {
  const auto since = [](std::uint64_t current, std::uint64_t baseline) {
    return current > baseline ? current - baseline : 0;
  };
  into.lookup_ns = since(now.lookup_ns, into.lookup_ns);
  into.decode_ns = since(now.decode_ns, into.decode_ns);
  into.encode_ns = since(now.encode_ns, into.encode_ns);
  into.store_write_ns = since(now.store_write_ns, into.store_write_ns);
  into.compact_ns = since(now.compact_ns, into.compact_ns);
  into.hits = since(now.hits, into.hits);
  into.misses = since(now.misses, into.misses);
  into.records = since(now.records, into.records);
  into.repeats = since(now.repeats, into.repeats);
  into.decoded_bytes = since(now.decoded_bytes, into.decoded_bytes);
  into.written_bytes = since(now.written_bytes, into.written_bytes);
  into.opens = since(now.opens, into.opens);
  into.compactions = since(now.compactions, into.compactions);
  into.store_before_bytes = now.store_before_bytes;
  into.store_after_bytes = now.store_after_bytes;
}

}  // namespace

double milliseconds_between(ScanTrace::Clock::time_point from, ScanTrace::Clock::time_point to) {
  return std::max(0.0, std::chrono::duration<double, std::milli>(to - from).count());
}

ScanTrace ScanTrace::make(std::string_view kind, std::uint32_t scan, bool tracing) {
  ScanTrace trace{.kind = kind, .scan = scan, .tracing = tracing};
  if (tracing) trace.start = Clock::now();
  return trace;
}

void ScanTrace::add(double ScanTrace::* stage, std::optional<Clock::time_point> from) {
  if (tracing && from) this->*stage += milliseconds_between(*from, Clock::now());
}

void ScanTrace::slice_took(Clock::time_point from) {
  ++slices;
  slice_max = std::max(slice_max, milliseconds_between(from, Clock::now()));
}

void ScanTrace::landed(std::size_t open_documents, const tarvex_project::IndexCache& cache_now,
                       const vlog_semantic::workspace::WorkspaceIndex& index, const Candidates& store,
                       const IncludeGraph& graph) {
  if (!tracing) return;
  total = start ? milliseconds_between(*start, Clock::now()) : 0;
  overlays = open_documents;
  subtract(cache, cache_now.statistics());
  cache_entries = cache_now.entries().size();
  cache_encoded_bytes = 0;
  for (const auto& [path, entry] : cache_now.entries()) cache_encoded_bytes += entry.record.text.size();

  const auto& tables = index.tables();
  index_files = index.path_count();
  unit_names = tables.units.size();
  unit_defs = members = hier_members = reference_sites = defines = instantiations = fact_words = fact_word_bytes = 0;
  for (const auto& [name, defs] : tables.units) unit_defs += defs.size();
  for (const auto& [owner, names] : tables.members) {
    for (const auto& [name, defs] : names) members += defs.size();
  }
  for (const auto& [owner, names] : tables.hier_members) {
    for (const auto& [name, defs] : names) hier_members += defs.size();
  }
  reference_keys = index.postings().sites().size();
  for (const auto& [key, sites] : index.postings().sites()) reference_sites += sites.size();
  for (const auto& [name, edges] : tables.instantiations) instantiations += edges.size();
  for (const auto* facts : index.live_records()) {
    defines += facts->defines.size();
    fact_words += facts->words.size();
    for (const std::string& word : facts->words) fact_word_bytes += word.size();
  }
  candidate_units = store.units().size();
  candidate_macros = store.all_macros().size();
  candidate_words = store.words().size();
  candidate_word_bytes = 0;
  for (const std::string& word : store.words()) candidate_word_bytes += word.size();
  include_edges = 0;
  for (const auto& [path, directives] : graph.directives()) include_edges += directives.size();
  include_known = graph.known_count();
}

std::array<std::string, 3> ScanTrace::lines() const {
  std::string stages = fmt::format(
      "scan {} stages ({}, {} files): discovery={:.2f} config={:.2f} walk={:.2f} filelist={:.2f} sort={:.2f} "
      "cap={:.2f} buffers={:.2f} order={:.2f} cache_open={:.2f} read={:.2f} lookup={:.2f} decode={:.2f} "
      "parse={:.2f} encode={:.2f} store_write={:.2f} ",
      scan, kind, files, discovery, config, walk, filelist, sort, cap, buffers, order, cache_open, read,
      ms(cache.lookup_ns), ms(cache.decode_ns), parse, ms(cache.encode_ns), ms(cache.store_write_ns));
  stages += fmt::format(
      "publish_absorb={:.2f} publish_candidates={:.2f} publish_includes={:.2f} publish_overlay={:.2f} gone={:.2f} "
      "absorb={:.2f} compact={:.2f} candidates={:.2f} includes={:.2f} overlay={:.2f} total={:.2f} "
      "since_start={:.2f} slice_max={:.2f} ms",
      publish_absorb, publish_candidates, publish_includes, publish_overlay, gone, absorb, ms(cache.compact_ns),
      candidates, includes, overlay, total, since_start, slice_max);
  std::string counts = fmt::format(
      "scan {} counts ({}): read={} read_kib={} walk_dirs={} stats={} skipped={} hits={} misses={} buffers={} "
      "records={} repeats={} decoded_kib={} written_kib={} opens={} compactions={} ",
      scan, kind, files, kib(read_bytes), walk_dirs, stats, skipped, cache.hits, cache.misses, buffer_files,
      cache.records, cache.repeats, kib(cache.decoded_bytes), kib(cache.written_bytes), cache.opens, cache.compactions);
  counts += fmt::format(
      "publishes={} published={} first_publish={:.2f} overlays={} conflict={} rescan_requested={} "
      "slices={} read_ahead={}",
      publishes, published, first_publish, overlays, conflict, rescan_requested, slices, read_ahead);
  std::string memory = fmt::format(
      "scan {} memory ({}): store_before_kib={} store_after_kib={} cache_entries={} cache_encoded_kib={} "
      "index_files={} unit_names={} unit_defs={} members={} hier_members={} reference_keys={} reference_sites={} ",
      scan, kind, kib(cache.store_before_bytes), kib(cache.store_after_bytes), cache_entries, kib(cache_encoded_bytes),
      index_files, unit_names, unit_defs, members, hier_members, reference_keys, reference_sites);
  memory += fmt::format(
      "defines={} instantiations={} fact_words={} fact_word_kib={} candidate_units={} candidate_macros={} "
      "candidate_words={} candidate_word_kib={} include_edges={} include_known={} work_kib={}",
      defines, instantiations, fact_words, kib(fact_word_bytes), candidate_units, candidate_macros, candidate_words,
      kib(candidate_word_bytes), include_edges, include_known, kib(work_bytes));
  return {std::move(stages), std::move(counts), std::move(memory)};
}

}  // namespace tarvex_server::state
