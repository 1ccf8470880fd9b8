// The index image: the name tables of an index and what resolving its references gave, kept beside the index cache
// so that a start from the cache builds its index without building a table, resolving a reference or decoding a
// record.
//
// It holds, after a header line, the checksum of all that follows, then the scope of the start that wrote it, then
// the checksum of each fact record that the index was made of, in index order, and then its parts: what a program keeps
// of the index of those records, the tables and the resolution first. It is used only for exactly those records: a
// record that changed, a file that came or went, a damaged or foreign image, and the index is built as without one.
// Like the cache, it never decides correctness and no operation reports an error. What comes before the parts is read
// first, and the rest, which is as large as the index, only when the image can fit: an image of a wider scope or of
// other records is left unread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/os/files.hpp"
#include "base/path.hpp"
#include "tarvex_project/record_scope.hpp"
#include "tarvex_project/store.hpp"

namespace tarvex_project {

// Raised whenever what an image holds, or how, changes.
inline constexpr int IndexImageFormat = 5;

struct IndexImage {
  // The file is replaced whole and never written in place, so it is read where the system keeps it.
  base::os::MappedFile file;
  std::vector<std::string_view> parts;  // into `file`, as they were written
  std::string_view records;             // the checksums of the records it was written for, as they were written
  RecordScope scope;                    // of the start that wrote it

  // How many records it was written for.
  std::size_t record_count() const;
  // Whether it was written for records with these checksums, in index order.
  bool written_for(std::span<const std::uint64_t> checksums) const;
};

// The image in the file `name` of `directory`, for whichever records of `scope` it was written; none when it is
// damaged, foreign, not there, or written by a start whose scope held files outside `scope`.
std::optional<IndexImage> open_index_image(const base::Path& directory, std::string_view name = IndexImageName,
                                           const RecordScope& scope = {});

// The image in the file `name` of `directory` if it was written for records with these checksums, in index order.
std::optional<IndexImage> read_index_image(const base::Path& directory, std::span<const std::uint64_t> records,
                                           std::string_view name = IndexImageName);

// The bytes of an image of these parts for records with these checksums, in index order, written by a start of
// `scope`.
std::string encode_index_image(std::span<const std::uint64_t> records, std::span<const std::string_view> parts,
                               const RecordScope& scope = {});

// Replaces the image in the file `name` of `directory` with one of these parts for records with these checksums, in
// index order, as `replace` says, written by a start of `scope`; by default the language server's image.
void write_index_image(const base::Path& directory, std::span<const std::uint64_t> records,
                       std::span<const std::string_view> parts, std::string_view name = EditorStore.image,
                       Replace replace = EditorStore.replace, const RecordScope& scope = {});

}  // namespace tarvex_project
