// The statistics of one scan: where its time went, how much it did and how large what it left behind is. Times are
// measured only while tracing; the counts are kept either way.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarvex_project/index_cache.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::state {

class Candidates;
class IncludeGraph;

struct ScanTrace {
  using Clock = std::chrono::steady_clock;

  std::optional<Clock::time_point> start;  // only while tracing
  std::string_view kind;                   // "whole" or "widen"
  std::uint32_t scan = 0;
  bool tracing = false;
  double since_start = 0;

  // Milliseconds.
  double discovery = 0, config = 0, walk = 0, filelist = 0, sort = 0, cap = 0, buffers = 0, order = 0, cache_open = 0,
         read = 0, parse = 0, publish_absorb = 0, publish_candidates = 0, publish_includes = 0, publish_overlay = 0,
         gone = 0, absorb = 0, candidates = 0, includes = 0, overlay = 0, slice_max = 0, first_publish = 0, total = 0;

  std::uint64_t files = 0, read_bytes = 0, work_bytes = 0, skipped = 0, walk_dirs = 0, stats = 0, buffer_files = 0,
                conflict = 0, rescan_requested = 0, slices = 0, publishes = 0, published = 0, overlays = 0,
                read_ahead = 0;  // files whose step took what the pool had read

  // Until the landing, the cache's figures when the file set was settled; then what this scan added.
  tarvex_project::index_cache::Statistics cache;

  std::uint64_t cache_entries = 0, cache_encoded_bytes = 0, index_files = 0, unit_names = 0, unit_defs = 0, members = 0,
                hier_members = 0, reference_keys = 0, reference_sites = 0, defines = 0, instantiations = 0,
                fact_words = 0, fact_word_bytes = 0, candidate_units = 0, candidate_macros = 0, candidate_words = 0,
                candidate_word_bytes = 0, include_edges = 0, include_known = 0;

  static ScanTrace make(std::string_view kind, std::uint32_t scan, bool tracing);

  // The time since `from`, when tracing.
  std::optional<Clock::time_point> now() const { return tracing ? std::optional(Clock::now()) : std::nullopt; }
  void add(double ScanTrace::* stage, std::optional<Clock::time_point> from);
  void slice_took(Clock::time_point from);

  // Completes the trace at the end of its scan; nothing when not tracing.
  void landed(std::size_t open_documents, const tarvex_project::IndexCache& cache_now,
              const vlog_semantic::workspace::WorkspaceIndex& index, const Candidates& candidates,
              const IncludeGraph& includes);

  // The stages, counts and memory lines.
  std::array<std::string, 3> lines() const;
};

// Milliseconds between two instants, 0 when the clock went back.
double milliseconds_between(ScanTrace::Clock::time_point from, ScanTrace::Clock::time_point to);

}  // namespace tarvex_server::state
