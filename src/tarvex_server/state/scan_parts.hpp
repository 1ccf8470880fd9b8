// The parts of a scan, as its files hand them to one another: the walk lands a scope as a work list, the steps take
// its files with what was read ahead, and the finish takes the index from the image or builds it. Only the scan's
// own files include this; the rest of the server sees the scan through scan.hpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/pool.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_server/state/scan.hpp"

namespace tarvex_server::state::scan_parts {

// An open document whose buffer a scan takes for its file: one of a file, and not too large to analyse.
inline bool is_eligible(const Document& document) { return document.path && !document.large; }

// Whether the file is left out for being larger than the cap; the watcher hears of each file left out.
bool left_out_for_size(const discover::Found& file, std::uint64_t cap, Watcher watcher,
                       std::uint64_t& metadata_queries);

// An open buffer that a scan takes for its file, under the scan's spelling of the file.
struct Overlay {
  base::Path listed;
  std::optional<base::Path> canonical;  // of the buffer's path
  const Document* document;
};
// The scan's spelling of a buffer's file, from the buffer's path and canonical path; none for a file the scan does not
// list, which it takes under the buffer's own path.
using ListedAs =
    base::FunctionRef<std::optional<base::Path>(const base::Path& path, const std::optional<base::Path>& canonical)>;
// The open buffers that a scan lays over its files, one for each file: of the buffers of one file, the one under the
// scan's spelling, else the one of the least path.
std::vector<Overlay> overlays(const Workspace& workspace, ListedAs listed_as);
// The buffer's text under its listed spelling, and its analysis unless `analyzed` is none.
void take_buffer(const Overlay& overlay, std::map<base::Path, std::string>& texts, Analyzed* analyzed);
// The files a walk of the directories finds, or without a walk the sources directly inside them; the directories a
// walk entered join `entered`, when given.
discover::Deduplicated found_in(const Workspace& workspace, const std::vector<base::Path>& directories,
                                std::vector<std::string>& problems, ScanTrace* trace,
                                std::vector<base::Path>* entered = nullptr);

// Counts the files left out for their size, and passes every event on.
struct Notes {
  Watcher watcher;
  std::uint64_t skipped = 0;

  void operator()(const IndexEvent& event) {
    if (event.kind == IndexEvent::Kind::Skipped) ++skipped;
    watcher(event);
  }
};

// The walk: scan_walk.cpp.

// The scope's directories to walk in slices, or none when the file set comes in one go.
std::optional<std::vector<base::Path>> directories_to_walk(const Workspace& workspace);
// The directories a walk of the scope starts from, each with the excludes in force for it.
std::vector<Walking::Directory> walk_roots(const Workspace& workspace, const std::vector<base::Path>& directories);
// A scan of the file set, its work list ordered and the store chosen; `number` and `began` are the scan's.
Scan land_scope(Workspace& workspace, ScanTrace trace, Sources sources, std::optional<PendingDiscovery> pending,
                std::uint64_t skipped, std::uint32_t number, std::int64_t began);
// The file set of a whole walk into the scan, which then takes its files.
void land_walk(Workspace& workspace, Scan& scan, Walking::Outcome outcome, Watcher watcher,
               ScanTrace::Clock::time_point from);
// One slice of the scan's walk, and the landing of its file set once the walk is done.
void walk_a_slice(Workspace& workspace, Scan& scan, Watcher watcher, ScanTrace::Clock::time_point slice_start);

// Discovery: scan_discovery.cpp.

struct EarlyStart {
  Sources sources;
  PendingDiscovery pending;
};

// The first scan of a workspace indexes the open files' neighbourhood before the rest of the roots is walked.
// A filelist in force decides the very first scan too, so it takes no early start.
std::optional<EarlyStart> early_start(Workspace& workspace, Watcher notes, ScanTrace& trace);

// Reading ahead: scan_ahead.cpp.

// Keeps the pool busy with the files after the current one: the next few of the work list that a step would read
// from disk are handed over, unless they are already. A file whose buffer the scan takes meanwhile, or that moves
// back in the list, keeps what was handed over until its step, which uses it only when it reads the disk. Each step
// looks only past where the last look ended, so a step costs the same however many files are in hand.
void read_ahead(Workspace& workspace, Scan& scan);
// What was read ahead for the file, none when nothing was or the worker could not read it.
std::optional<ReadAhead> take_ahead(Scan& scan, const base::Path& path);

// The file step: scan_step.cpp.

// One file of the work list into the scan's results. A file whose step ran out of memory is left out as an unreadable
// one is, and said so: what the step had put into the scan for it is taken out again. Its analysis on a worker fails
// the same way, as the step takes it.
void step_file_or_leave_out(Workspace& workspace, Scan& scan, Watcher watcher);

// The start from the image: scan_image.cpp.

// What a start from the cache takes from the index image: the index, and the completion store, read ahead with the
// image when the image read ahead is the one that fits, else read by a worker from its own copy of the store's part
// while the pool reads the index.
struct FromImage {
  tarvex_project::loader::Matched matched;
  std::optional<Candidates> store;
  base::Pool::Task<std::optional<Candidates>> candidates;
};

// A start from the cache into an empty workspace: the index of exactly the records the scan found, which it puts in
// index order, as their image resolved it, without building its tables or decoding a record. None, the scan's
// records left as they were, when no image fits.
std::optional<FromImage> index_of_image(Workspace& workspace, Scan& scan);
// False when the image's store cannot be read.
bool adopt_candidates(Workspace& workspace, FromImage& image);
// The checksums of the records that the index the scan built is made of, in index order, when an image of it is
// worth writing: each of its files is a record of the cache and nothing but the scan changed the index.
std::optional<std::vector<std::uint64_t>> image_checksums(const Workspace& workspace, const Scan& scan);

}  // namespace tarvex_server::state::scan_parts
