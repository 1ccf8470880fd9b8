// The start from the image: a whole scan that found exactly the records an index image was written for takes the
// index and the completion store from it; and the records that the image of an index built afresh is written for.
#include <algorithm>
#include <memory>
#include <utility>

#include "base/in_order.hpp"
#include "tarvex_project/index_image.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_server/state/scan_parts.hpp"

namespace tarvex_server::state {
namespace {

// The checksums of the records of these files, in their order; none when one of them has none.
std::optional<std::vector<std::uint64_t>> checksums_of(const Scan& scan, std::span<const FileFacts* const> records) {
  std::vector<std::uint64_t> checksums;
  checksums.reserve(records.size());
  base::InOrder<const decltype(scan.record_checksums)> in_order;
  for (const FileFacts* facts : records) {
    const auto found = in_order.find(scan.record_checksums, facts->path);
    if (found == scan.record_checksums.end()) return std::nullopt;
    checksums.push_back(found->second);
  }
  return checksums;
}

}  // namespace

namespace scan_parts {

std::optional<FromImage> index_of_image(Workspace& workspace, Scan& scan) {
  std::optional<Workspace::ImageReadAhead> ahead = workspace.take_image_ahead(workspace.cache.dir());
  if (!workspace.cache.enabled() || workspace.index().path_count() != 0) return std::nullopt;
  std::vector<FileFacts>& records = scan.facts;
  // The newest facts of a path count, as absorbing has it. A scan mostly takes its files in index order, one fact
  // each, and then they are in order already.
  if (!vlog_semantic::workspace::in_index_order(records, &FileFacts::path)) {
    std::ranges::reverse(records);
    vlog_semantic::workspace::index_order(records, &FileFacts::path);
  }
  std::vector<const FileFacts*> in_order;
  for (const FileFacts& facts : records) in_order.push_back(&facts);
  const std::optional<std::vector<std::uint64_t>> checksums = checksums_of(scan, in_order);
  if (!checksums) return std::nullopt;
  base::Pool& pool = workspace.scan_pool();
  // Each digest is made apart from the others, so the pool makes them in shares of the records.
  const auto held = [&] {
    using vlog_semantic::workspace::HeldFacts;
    std::vector<std::shared_ptr<const HeldFacts>> digests(records.size());
    constexpr std::size_t Share = 128;
    pool.for_each((records.size() + Share - 1) / Share, [&](std::size_t share) {
      base::InOrder<const decltype(scan.undecoded)> undecoded;
      const std::size_t end = std::min(records.size(), (share + 1) * Share);
      for (std::size_t at = share * Share; at < end; ++at) {
        const FileFacts& facts = records[at];
        const auto record = undecoded.find(scan.undecoded, facts.path);
        digests[at] = record == scan.undecoded.end()
                          ? HeldFacts::of(facts)
                          : HeldFacts::of_record(facts.path, record->second.block, record->second.text);
      }
    });
    return digests;
  };
  const std::string_view names[] = {tarvex_project::IndexImageName};
  // The match takes the image read ahead exactly when it was written for these records; any other image it reads
  // afresh, and its store with it.
  std::optional<Candidates> store;
  std::optional<tarvex_project::loader::ImageAhead> image_ahead;
  if (ahead) {
    if (ahead->image.name == names[0] && ahead->image.image.written_for(*checksums)) store = std::move(ahead->store);
    image_ahead = std::move(ahead->image);
  }
  base::Pool::Task<std::optional<Candidates>> candidates;
  const auto read_candidates = [&](const tarvex_project::IndexImage& image) {
    if (store) return;
    candidates = pool.submit(
        [part = std::string(image.parts[CandidateStore]), pool = &pool] { return Candidates::from_image(part, pool); });
  };
  std::optional<tarvex_project::loader::Matched> matched = tarvex_project::loader::match_image(
      std::move(image_ahead), *workspace.cache.dir(), names, *checksums, ImageParts, held, &pool, read_candidates);
  if (!matched) return std::nullopt;
  return FromImage{.matched = *std::move(matched), .store = std::move(store), .candidates = std::move(candidates)};
}

bool adopt_candidates(Workspace& workspace, FromImage& image) {
  std::optional<Candidates> candidates = image.store ? std::move(image.store) : image.candidates.take();
  if (!candidates) return false;
  workspace.candidates = *std::move(candidates);
  return true;
}

std::optional<std::vector<std::uint64_t>> image_checksums(const Workspace& workspace, const Scan& scan) {
  if (!workspace.cache.enabled() || scan.index_edits != workspace.index_edits()) return std::nullopt;
  return checksums_of(scan, workspace.index().live_records());
}

}  // namespace scan_parts
}  // namespace tarvex_server::state
