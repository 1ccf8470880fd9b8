#include "vlog_semantic/workspace/postings.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vlog_semantic::workspace {
namespace {

void put_key(image::Writer& out, DefinitionKey key) {
  out.u32(std::to_underlying(key.file));
  out.u32(key.name_range.start);
  out.u32(key.name_range.end);
}

DefinitionKey key_from(image::Reader& in, std::uint32_t files) {
  const auto file = FileId{in.below(files)};
  const std::uint32_t start = in.u32();
  return {file, {start, in.u32()}};
}

constexpr std::size_t KeyBytes = 12;

}  // namespace

void group_by_definition(FilePostings& postings) {
  std::vector<Posting>& sites = postings.sites;
  if (!std::ranges::is_sorted(sites, {}, &Posting::definition))
    std::ranges::stable_sort(sites, {}, &Posting::definition);
}

std::span<const ReferenceSite> Postings::sites_of(DefinitionKey definition) const {
  const auto found = sites_.find(definition);
  return found == sites_.end() ? std::span<const ReferenceSite>() : found->second;
}

void Postings::add(FileId file, FilePostings postings) {
  // All sites of one definition go in together, so that those of later files move only once.
  group_by_definition(postings);
  for (auto next = postings.sites.begin(); next != postings.sites.end();) {
    const DefinitionKey definition = next->definition;
    const auto end = std::ranges::upper_bound(next, postings.sites.end(), definition, {}, &Posting::definition);
    std::vector<ReferenceSite>& list = sites_[definition];
    auto site = list.insert(std::ranges::upper_bound(list, file, {}, &ReferenceSite::file), end - next, {});
    for (; next != end; ++next) *site++ = {file, next->range};
  }

  if (postings.ambiguous.empty()) return;
  for (const DefinitionKey candidate : postings.ambiguous) ++ambiguous_[candidate];
  ambiguous_by_file_[file] = std::move(postings.ambiguous);
}

// Into an empty table the sites of each definition come in the files' order, so the definitions are split by the
// file that declares them, each share filed on a thread of its own into a table of its own; the shares' keys follow
// each other in that order, so their entries go in at the end. The ambiguities, which no share touches, are counted
// beside them.
void Postings::add_all(std::span<const FileId> files, std::vector<FilePostings> postings, std::size_t file_count,
                       base::Pool& pool) {
  if (!sites_.empty() || pool.threads() == 1) {
    for (std::size_t at = 0; at < files.size(); ++at) add(files[at], std::move(postings[at]));
    return;
  }
  for (FilePostings& file : postings) group_by_definition(file);
  const std::size_t shares = 4 * pool.threads();
  const std::size_t width = file_count / shares + 1;
  std::vector<SiteTable> tables(shares);
  const auto count_ambiguities = [&] {
    for (std::size_t at = 0; at < files.size(); ++at) {
      std::vector<DefinitionKey>& ambiguous = postings[at].ambiguous;
      if (ambiguous.empty()) continue;
      for (const DefinitionKey candidate : ambiguous) ++ambiguous_[candidate];
      ambiguous_by_file_[files[at]] = std::move(ambiguous);
    }
  };
  pool.for_each(1 + shares, [&](std::size_t task) {
    if (task == 0) return count_ambiguities();
    const std::size_t share = task - 1;
    const auto below = [&](std::size_t bound) { return static_cast<FileId>(std::min(bound, file_count)); };
    const FileId first = below(share * width);
    const FileId end = below((share + 1) * width);
    for (std::size_t at = 0; at < files.size(); ++at) {
      const std::vector<Posting>& sites = postings[at].sites;
      const auto from =
          std::ranges::partition_point(sites, [&](const Posting& site) { return site.definition.file < first; });
      for (auto site = from; site != sites.end() && site->definition.file < end; ++site) {
        tables[share][site->definition].push_back({files[at], site->range});
      }
    }
  });
  // The shares are split by the files that declare the definitions, so no key is in two of them.
  for (SiteTable& table : tables) append_share(sites_, table);
}

void Postings::remove(base::FunctionRef<bool(FileId)> is_removed, std::vector<DefinitionKey> referred_to) {
  std::ranges::sort(referred_to);
  referred_to.erase(std::ranges::unique(referred_to).begin(), referred_to.end());
  for (const DefinitionKey definition : referred_to) {
    if (const auto entry = sites_.find(definition); entry != sites_.end()) remove_sites(entry, is_removed);
  }
  remove_ambiguities(is_removed);
}

void Postings::remove_all(base::FunctionRef<bool(FileId)> is_removed) {
  for (auto entry = sites_.begin(); entry != sites_.end();) entry = remove_sites(entry, is_removed);
  remove_ambiguities(is_removed);
}

Postings::SiteTable::iterator Postings::remove_sites(SiteTable::iterator entry,
                                                     base::FunctionRef<bool(FileId)> is_removed) {
  std::erase_if(entry->second, [&](const ReferenceSite& site) { return is_removed(site.file); });
  return entry->second.empty() ? sites_.erase(entry) : std::next(entry);
}

void Postings::remove_ambiguities(base::FunctionRef<bool(FileId)> is_removed) {
  for (const auto& [file, candidates] : ambiguous_by_file_) {
    if (!is_removed(file)) continue;
    for (const DefinitionKey candidate : candidates) {
      if (--ambiguous_[candidate] == 0) ambiguous_.erase(candidate);
    }
  }
  std::erase_if(ambiguous_by_file_, [&](const auto& entry) { return is_removed(entry.first); });
}

void Postings::renumber(std::span<const FileId> moved_to) {
  const auto moved = [&](FileId file) { return moved_to[std::to_underlying(file)]; };
  const auto key = [&](DefinitionKey definition) {
    return DefinitionKey{moved(definition.file), definition.name_range};
  };
  // The order of the keys stays, so each goes in at the end.
  SiteTable sites;
  for (auto& [definition, list] : sites_) {
    for (ReferenceSite& site : list) site.file = moved(site.file);
    sites.emplace_hint(sites.end(), key(definition), std::move(list));
  }
  sites_ = std::move(sites);
  std::map<DefinitionKey, std::uint32_t> ambiguous;
  for (const auto& [definition, count] : ambiguous_) ambiguous.emplace_hint(ambiguous.end(), key(definition), count);
  ambiguous_ = std::move(ambiguous);
  std::map<FileId, std::vector<DefinitionKey>> by_file;
  for (auto& [file, candidates] : ambiguous_by_file_) {
    for (DefinitionKey& candidate : candidates) candidate = key(candidate);
    by_file.emplace_hint(by_file.end(), moved(file), std::move(candidates));
  }
  ambiguous_by_file_ = std::move(by_file);
}

void Postings::encode(image::Writer& out) const {
  for (std::size_t piece = 0; piece < Pieces; ++piece) out.piece([&] { encode_piece(piece, out); });
}

void Postings::encode_piece(std::size_t piece, image::Writer& out) const {
  if (piece < SiteShares) {
    const std::size_t first = sites_.size() * piece / SiteShares, end = sites_.size() * (piece + 1) / SiteShares;
    auto entry = std::next(sites_.begin(), static_cast<std::ptrdiff_t>(first));
    for (std::size_t at = first; at < end; ++at, ++entry) {
      const auto& [definition, list] = *entry;
      put_key(out, definition);
      out.u32(static_cast<std::uint32_t>(list.size()));
      for (const ReferenceSite& site : list) {
        out.u32(std::to_underlying(site.file));
        out.u32(site.range.start);
        out.u32(site.range.end);
      }
    }
    return;
  }
  out.u32(static_cast<std::uint32_t>(ambiguous_.size()));
  for (const auto& [definition, count] : ambiguous_) {
    put_key(out, definition);
    out.u32(count);
  }
  out.u32(static_cast<std::uint32_t>(ambiguous_by_file_.size()));
  for (const auto& [file, candidates] : ambiguous_by_file_) {
    out.u32(std::to_underlying(file));
    out.u32(static_cast<std::uint32_t>(candidates.size()));
    for (const DefinitionKey candidate : candidates) put_key(out, candidate);
  }
}

// The keys were written in ascending order, so each goes in at the end.
bool Postings::Reading::piece(std::size_t piece, std::string_view bytes) {
  image::Reader in(bytes);
  if (piece < SiteShares) {
    SiteTable& sites = piece == 0 ? postings_.sites_ : spares_[piece - 1];
    while (in.more()) {
      const DefinitionKey definition = key_from(in, files_);
      std::vector<ReferenceSite> list(in.count(KeyBytes));
      for (ReferenceSite& site : list) {
        site.file = FileId{in.below(files_)};
        site.range.start = in.u32();
        site.range.end = in.u32();
      }
      sites.emplace_hint(sites.end(), definition, std::move(list));
    }
    return in.done();
  }
  for (std::uint32_t entries = in.count(KeyBytes + 4); entries > 0 && !in.failed(); --entries) {
    const DefinitionKey definition = key_from(in, files_);
    postings_.ambiguous_.emplace_hint(postings_.ambiguous_.end(), definition, in.u32());
  }
  for (std::uint32_t entries = in.count(8); entries > 0 && !in.failed(); --entries) {
    const auto file = FileId{in.below(files_)};
    std::vector<DefinitionKey> candidates(in.count(KeyBytes));
    for (DefinitionKey& candidate : candidates) candidate = key_from(in, files_);
    postings_.ambiguous_by_file_.emplace_hint(postings_.ambiguous_by_file_.end(), file, std::move(candidates));
  }
  return in.done();
}

std::optional<Postings> Postings::Reading::joined() && {
  for (SiteTable& rest : spares_) {
    if (!append_share(postings_.sites_, rest)) return std::nullopt;
  }
  return std::move(postings_);
}

}  // namespace vlog_semantic::workspace
