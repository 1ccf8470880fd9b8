#include "tarvex_project/index_image.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "base/function_ref.hpp"
#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/result.hpp"
#include "base/version.hpp"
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
// a step where FNV-1a takes one. Each step is invertible, so a change of any one word always shows. An image is
// written in pieces, so the checksum is taken piece by piece, of `size` bytes in all.
class PiecewiseImageChecksum {
 public:
  explicit PiecewiseImageChecksum(std::size_t size) : hash_(base::fnv1a({}) ^ size) {}

  void add(std::string_view bytes) {
    if (carried_ != 0) {
      const std::size_t taken = std::min(sizeof carry_ - carried_, bytes.size());
      std::memcpy(carry_ + carried_, bytes.data(), taken);
      carried_ += taken;
      bytes.remove_prefix(taken);
      if (carried_ < sizeof carry_) return;
      step(carry_);
      carried_ = 0;
    }
    for (; bytes.size() >= sizeof carry_; bytes.remove_prefix(sizeof carry_)) step(bytes.data());
    std::memcpy(carry_, bytes.data(), bytes.size());
    carried_ = bytes.size();
  }

  std::uint64_t value() const { return base::fnv1a(std::string_view(carry_, carried_), hash_); }

 private:
  void step(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    hash_ = (hash_ ^ vlog::little_endian::from_native(word)) * 0x9e3779b97f4a7c15;
    hash_ ^= hash_ >> 32;
  }

  std::uint64_t hash_;
  char carry_[sizeof(std::uint64_t)] = {};
  std::size_t carried_ = 0;
};

std::uint64_t checksum_of(std::string_view bytes) {
  PiecewiseImageChecksum checksum(bytes.size());
  checksum.add(bytes);
  return checksum.value();
}

}  // namespace

std::size_t IndexImage::record_count() const { return records.size() / ChecksumBytes; }

bool IndexImage::written_for(std::span<const std::uint64_t> checksums) const {
  if (checksums.size() != record_count()) return false;
  vlog::Reader in(records);
  return std::ranges::all_of(checksums, [&](std::uint64_t checksum) { return in.u64() == checksum; });
}

namespace {

// A scope as an image keeps it: a count of its folders, one more than there are, or none for every file.
void write_scope(vlog::Writer& out, const RecordScope& scope) {
  if (!scope.folders) {
    out.u32(0);
    return;
  }
  out.u32(static_cast<std::uint32_t>(scope.folders->size() + 1));
  for (const base::Path& folder : *scope.folders) out.text(folder.bytes());
}

RecordScope read_scope(vlog::Reader& in) {
  const std::uint32_t listed = in.count(4);
  if (listed == 0) return {};
  std::vector<base::Path> folders;
  for (std::uint32_t left = listed - 1; left > 0 && !in.failed(); --left) folders.emplace_back(std::string(in.text()));
  return {.folders = std::move(folders)};
}

// The image of the file, with what comes before its parts read first: whether it can fit is told by `fits`, and
// only then is the rest, as large as the index, read and checked.
std::optional<IndexImage> open_image(const base::Path& directory, std::string_view name,
                                     base::FunctionRef<bool(const IndexImage&)> fits) {
  base::Result<base::os::MappedFile> mapped = base::os::MappedFile::open(directory.join(base::Path(std::string(name))));
  if (!mapped) return std::nullopt;
  IndexImage image{.file = *std::move(mapped)};
  const std::string expected = header();
  const std::string_view file = image.file.bytes();
  if (!file.starts_with(expected) || file.size() < expected.size() + ChecksumBytes) return std::nullopt;
  const std::string_view body = file.substr(expected.size() + ChecksumBytes);
  vlog::Reader in(body);
  image.scope = read_scope(in);
  image.records = in.bytes(in.count(ChecksumBytes) * ChecksumBytes);
  // What the head says is checked with the rest: a damaged head passes here at worst.
  if (in.failed() || !fits(image)) return std::nullopt;
  vlog::Reader checksum(file.substr(expected.size(), ChecksumBytes));
  if (checksum.u64() != checksum_of(body)) return std::nullopt;
  for (std::uint32_t parts = in.count(4); parts > 0; --parts) image.parts.push_back(in.text());
  if (!in.done()) return std::nullopt;
  return image;
}

}  // namespace

std::optional<IndexImage> open_index_image(const base::Path& directory, std::string_view name,
                                           const RecordScope& scope) {
  return open_image(directory, name, [&](const IndexImage& image) { return scope.holds_all_of(image.scope); });
}

std::optional<IndexImage> read_index_image(const base::Path& directory, std::span<const std::uint64_t> records,
                                           std::string_view name) {
  return open_image(directory, name, [&](const IndexImage& image) { return image.written_for(records); });
}

namespace {

// An image as the pieces it is written in: what comes before the parts, and each part's length and bytes, so that
// no part is copied to be written.
std::vector<std::string_view> image_pieces(std::string& head, std::vector<vlog::Writer>& lengths,
                                           std::span<const std::uint64_t> records,
                                           std::span<const std::string_view> parts, const RecordScope& scope) {
  vlog::Writer out;
  out.bytes = header();
  const std::size_t checksum_at = out.bytes.size();
  out.bytes.reserve(checksum_at + ChecksumBytes + 8 + records.size() * ChecksumBytes);
  out.u64(0);
  write_scope(out, scope);
  out.u32(static_cast<std::uint32_t>(records.size()));
  for (const std::uint64_t record : records) out.u64(record);
  out.u32(static_cast<std::uint32_t>(parts.size()));
  head = std::move(out.bytes);
  lengths.resize(parts.size());
  std::size_t body = head.size() - checksum_at - ChecksumBytes;
  for (std::size_t at = 0; at < parts.size(); ++at) {
    lengths[at].u32(static_cast<std::uint32_t>(parts[at].size()));
    body += lengths[at].bytes.size() + parts[at].size();
  }
  std::vector<std::string_view> pieces{std::string_view(head)};
  PiecewiseImageChecksum checksum(body);
  checksum.add(pieces.front().substr(checksum_at + ChecksumBytes));
  for (std::size_t at = 0; at < parts.size(); ++at) {
    for (const std::string_view piece : {std::string_view(lengths[at].bytes), parts[at]}) {
      checksum.add(piece);
      pieces.push_back(piece);
    }
  }
  vlog::Writer sum;
  sum.u64(checksum.value());
  head.replace(checksum_at, ChecksumBytes, sum.bytes);
  return pieces;
}

}  // namespace

std::string encode_index_image(std::span<const std::uint64_t> records, std::span<const std::string_view> parts,
                               const RecordScope& scope) {
  std::string head;
  std::vector<vlog::Writer> lengths;
  const std::vector<std::string_view> pieces = image_pieces(head, lengths, records, parts, scope);
  std::string bytes;
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  bytes.reserve(size);
  for (const std::string_view piece : pieces) bytes += piece;
  return bytes;
}

void write_index_image(const base::Path& directory, std::span<const std::uint64_t> records,
                       std::span<const std::string_view> parts, std::string_view name, Replace replace,
                       const RecordScope& scope) {
  std::string head;
  std::vector<vlog::Writer> lengths;
  const std::vector<std::string_view> pieces = image_pieces(head, lengths, records, parts, scope);
  if (!base::os::create_directories(directory)) return;
  const auto fill = [&](base::os::NewFile& file) -> base::Result<void> {
    for (const std::string_view piece : std::span(pieces).first(pieces.size() - 1)) TRY(file.write(piece));
    return file.write_and_close(pieces.back());
  };
  static_cast<void>(replace_store_file(directory.join(base::Path(std::string(name))), replace, fill));
}

}  // namespace tarvex_project
