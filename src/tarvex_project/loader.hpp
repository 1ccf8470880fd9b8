// Loading a project's index, the same way under both servers. Each file's digest is the fact record a cache holds
// for exactly its content, else the analysis of its text. When every digest is a record, an index image written
// for exactly those records gives the index without decoding any of them; otherwise the records are decoded, and a
// record that does not decode costs its file's analysis, as a miss does.
//
// The steps are separate so that a caller may take them at its own pace: the agent's server loads a project in one
// go, the editor's server one file at a time between requests, and decodes only when no image fits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/pool.hpp"
#include "tarvex_project/cache_file.hpp"
#include "tarvex_project/index_image.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/held.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_project::loader {

using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::HeldFacts;
using vlog_semantic::workspace::WorkspaceIndex;

// The lines of one cache file, read a piece at a time: each record is a view into the block its line holds, which
// stays while a record of it is held.
struct CacheLines {
  enum class Header : std::uint8_t {
    Missing,  // no line at all: no file, an unreadable or an empty one, or one that is no regular file
    Foreign,  // written by another version, so none of its lines counts
    Matched,
  };

  Header header = Header::Missing;
  // After the header when it matched, each as `cache_file::parse_line` reads it: none for a line it refuses.
  std::vector<std::optional<cache_file::Line>> lines;
  // Of each line, the bytes its record is a view into; none for a line that is none.
  std::vector<std::shared_ptr<const std::string>> blocks;
  // Of those that are none, the lines of files outside the scope read for, left unchecked.
  std::uint64_t outside = 0;
};

// What a read of the cache file holds of it at once, beside the records it keeps. A start whose scope is narrower
// than the last one's keeps few of the file's lines, and reading the file whole cost it the whole file's size at its
// peak: tens of megabytes for a chip, where a start on a few files needs about seven. A start with the same scope as
// the last one keeps every piece, so each piece's room is new: four megabytes hold an aligned large page, which the
// read's first touch of the room then faults in at once (pieces of one megabyte made that start a tenth slower), and
// hundreds of records of some kilobytes, so that a read call and handing the lines to the pool cost little beside
// checking them.
inline constexpr std::size_t CachePiece = std::size_t{4} << 20;

// Reads the cache file a piece at a time (see `base::read_line_pieces`); only a regular file is opened. The lines
// are checked on the pool when one is given, those of files in `scope` only. A piece whose lines are all accepted
// is kept as it was read; of any other, only the records accepted are kept, copied out, so that what a read keeps
// of the lines of other scopes and of refused lines is nothing.
CacheLines read_cache(const base::Path& file, base::Pool* pool = nullptr, const RecordScope& scope = {});

// A file to analyse: its path and its text, which outlive the call.
struct SourceText {
  const base::Path& path;
  std::string_view text;
};

// The digest of each file, in the order given. Each is a function of its path and text alone, so the files may be
// analysed in any order, or side by side.
std::vector<FileFacts> analyse(std::span<const SourceText> files);
FileFacts analyse(const base::Path& path, std::string_view text);

// What a matching image gave: the index, and the whole image for the parts that its writer put after the resolution.
struct Matched {
  WorkspaceIndex index;
  IndexImage image;
};

// The digests of the records to match an image against, in index order, made only once an image fits.
using HeldRecords = base::FunctionRef<std::vector<std::shared_ptr<const HeldFacts>>()>;

// Told of an image that fits the records before its resolution is read, so that the caller may hand the reading of
// its own parts to the pool meanwhile. What it hands over must not point into the image, which a resolution that
// does not read leaves behind.
using ImageFits = base::FunctionRef<void(const IndexImage&)>;
inline constexpr auto NothingBeside = [](const IndexImage&) {};

// The index of records with these checksums, in index order, as the first of the images `names` in `directory`
// resolved it that was written for exactly those records and holds at least `parts` parts, the resolution first;
// none when no image fits, or none that fits reads. The image is read side by side on `pool` when one is given.
std::optional<Matched> match_image(const base::Path& directory, std::span<const std::string_view> names,
                                   std::span<const std::uint64_t> checksums, std::size_t parts, HeldRecords held,
                                   base::Pool* pool = nullptr, ImageFits fits = NothingBeside);

// An image read before the records to match it against are known: the first of the images `names` in `directory`
// that opens for `scope` (see `open_index_image`) and holds at least `parts` parts, with its resolution read (side by
// side on `pool` when one is given, which work the pool runs may do as well).
struct ImageAhead {
  std::string_view name;
  IndexImage image;
  WorkspaceIndex::Resolution resolution;
};
// `opened` is told of the image before its resolution is read, as `match_image` tells `fits`.
std::optional<ImageAhead> read_image_ahead(const base::Path& directory, std::span<const std::string_view> names,
                                           std::size_t parts, base::Pool* pool = nullptr,
                                           ImageFits opened = NothingBeside, const RecordScope& scope = {});

// `match_image`, taking the image read ahead for its name when it was written for these records.
std::optional<Matched> match_image(std::optional<ImageAhead> ahead, const base::Path& directory,
                                   std::span<const std::string_view> names, std::span<const std::uint64_t> checksums,
                                   std::size_t parts, HeldRecords held, base::Pool* pool = nullptr,
                                   ImageFits fits = NothingBeside);

// The facts of a cached record of `path`; none when it does not decode, or not to a digest of that path.
std::optional<FileFacts> decode(const base::Path& path, std::string_view record);

}  // namespace tarvex_project::loader
