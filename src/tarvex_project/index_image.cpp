#include "tarvex_project/index_image.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/version.hpp"
#include "tarvex_core/atomic.hpp"
#include "tarvex_project/cache_file.hpp"
#include "vlog_semantic/workspace/image.hpp"

namespace tarvex_project {
namespace {

namespace vlog = vlog_semantic::workspace::image;

// Its records' format and the program that resolved them decide what an image means, as they do for the cache.
std::string header() {
  return fmt::format("tarvex-index-image\t{}\t{}\t{}\t{}\n", IndexImageFormat, cache_file::RecordFormat,
                     cache_file::AnalysisFormat, base::version());
}

constexpr std::size_t ChecksumBytes = 8;

// The image is read whole at every start and is larger than the sources' records, so its checksum takes eight bytes
// a step where FNV-1a takes one. Each step is invertible, so a change of any one word always shows.
std::uint64_t checksum_of(std::string_view bytes) {
  std::uint64_t hash = base::fnv1a({}) ^ bytes.size();
  std::size_t at = 0;
  for (; at + sizeof hash <= bytes.size(); at += sizeof hash) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    hash = (hash ^ vlog::little_endian::from_native(word)) * 0x9e3779b97f4a7c15;
    hash ^= hash >> 32;
  }
  return base::fnv1a(bytes.substr(at), hash);
}

}  // namespace

std::size_t IndexImage::record_count() const { return records.size() / ChecksumBytes; }

bool IndexImage::written_for(std::span<const std::uint64_t> checksums) const {
  if (checksums.size() != record_count()) return false;
  vlog::Reader in(records);
  return std::ranges::all_of(checksums, [&](std::uint64_t checksum) { return in.u64() == checksum; });
}

std::optional<IndexImage> open_index_image(const base::Path& directory, std::string_view name) {
  base::Result<base::os::MappedFile> mapped = base::os::MappedFile::open(directory.join(base::Path(std::string(name))));
  if (!mapped) return std::nullopt;
  IndexImage image{.file = *std::move(mapped)};
  const std::string expected = header();
  const std::string_view file = image.file.bytes();
  if (!file.starts_with(expected) || file.size() < expected.size() + ChecksumBytes) return std::nullopt;
  const std::string_view body = file.substr(expected.size() + ChecksumBytes);
  vlog::Reader checksum(file.substr(expected.size(), ChecksumBytes));
  if (checksum.u64() != checksum_of(body)) return std::nullopt;

  vlog::Reader in(body);
  image.records = in.bytes(in.count(ChecksumBytes) * ChecksumBytes);
  for (std::uint32_t parts = in.count(4); parts > 0; --parts) image.parts.push_back(in.text());
  if (!in.done()) return std::nullopt;
  return image;
}

std::optional<IndexImage> read_index_image(const base::Path& directory, std::span<const std::uint64_t> records,
                                           std::string_view name) {
  std::optional<IndexImage> image = open_index_image(directory, name);
  if (!image || !image->written_for(records)) return std::nullopt;
  return image;
}

std::string encode_index_image(std::span<const std::uint64_t> records, std::span<const std::string_view> parts) {
  vlog::Writer out;
  out.bytes = header();
  const std::size_t checksum_at = out.bytes.size();
  std::size_t size = checksum_at + ChecksumBytes + 8 + records.size() * ChecksumBytes;
  for (const std::string_view part : parts) size += 4 + part.size();
  out.bytes.reserve(size);
  out.u64(0);
  out.u32(static_cast<std::uint32_t>(records.size()));
  for (const std::uint64_t record : records) out.u64(record);
  out.u32(static_cast<std::uint32_t>(parts.size()));
  for (const std::string_view part : parts) out.text(part);
  vlog::Writer checksum;
  checksum.u64(checksum_of(std::string_view(out.bytes).substr(checksum_at + ChecksumBytes)));
  out.bytes.replace(checksum_at, ChecksumBytes, checksum.bytes);
  return std::move(out.bytes);
}

void write_index_image(const base::Path& directory, std::span<const std::uint64_t> records,
                       std::span<const std::string_view> parts, std::string_view name) {
  const std::string bytes = encode_index_image(records, parts);
  if (!base::os::create_directories(directory)) return;
  static_cast<void>(tarvex_core::write_atomic(directory.join(base::Path(std::string(name))), bytes));
}

}  // namespace tarvex_project
