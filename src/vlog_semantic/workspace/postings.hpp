// The references of a project, by the definition that they resolve to.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/pool.hpp"
#include "vlog_semantic/workspace/image.hpp"
#include "vlog_semantic/workspace/tables.hpp"

namespace vlog_semantic::workspace {

struct DefinitionKey {
  FileId file{};
  TextRange name_range;

  static DefinitionKey of(const Def& def) { return {def.file, def.name_range}; }

  friend auto operator<=>(const DefinitionKey&, const DefinitionKey&) = default;
};

struct ReferenceSite {
  FileId file{};
  TextRange range;

  friend bool operator==(const ReferenceSite&, const ReferenceSite&) = default;
};

// A reference that resolves to one definition and to nothing else.
struct Posting {
  DefinitionKey definition;
  TextRange range;
};

// What the references of one file resolve to.
struct FilePostings {
  std::vector<Posting> sites;            // in source order
  std::vector<DefinitionKey> ambiguous;  // each candidate of each reference that has several
};

// Puts the sites of each definition together, each definition's in source order, as the table files them; a file
// resolved on a worker is grouped there, so that the table's thread need not.
void group_by_definition(FilePostings& postings);

class Postings {
 public:
  // Each list is ascending by file and then in source order, and none is empty.
  using SiteTable = std::map<DefinitionKey, std::vector<ReferenceSite>>;

  const SiteTable& sites() const { return sites_; }
  std::span<const ReferenceSite> sites_of(DefinitionKey definition) const;
  bool is_ambiguous(DefinitionKey definition) const { return ambiguous_.contains(definition); }

  void add(FileId file, FilePostings postings);
  // `add` of each file in turn, with its postings; the files are ascending and below `file_count`, and so are the
  // files of their definitions. A pool files them side by side into an empty table.
  void add_all(std::span<const FileId> files, std::vector<FilePostings> postings, std::size_t file_count,
               base::Pool& pool);
  // Both take out all that the files added. The first is told which definitions they refer to; the second visits all.
  void remove(base::FunctionRef<bool(FileId)> is_removed, std::vector<DefinitionKey> referred_to);
  void remove_all(base::FunctionRef<bool(FileId)> is_removed);
  // Gives each file `file` the FileId `moved_to[file]`. The order of files stays as it is.
  void renumber(std::span<const FileId> moved_to);

  // As an index image keeps them, in pieces that can be read side by side: the sites, the largest part by far, in
  // `SiteShares` pieces of as many definitions each, and then the ambiguities.
  static constexpr std::size_t SiteShares = 4;
  static constexpr std::size_t Pieces = SiteShares + 1;
  void encode(image::Writer& out) const;
  // The bytes of piece `piece` of those, without its length; any piece may be written at once with another.
  void encode_piece(std::size_t piece, image::Writer& out) const;
  // Reads the pieces that `encode` wrote, each into a table of its own, and joins them at the end.
  class Reading;

  friend bool operator==(const Postings&, const Postings&) = default;

 private:
  // Returns the entry after it.
  SiteTable::iterator remove_sites(SiteTable::iterator entry, base::FunctionRef<bool(FileId)> is_removed);
  void remove_ambiguities(base::FunctionRef<bool(FileId)> is_removed);

  SiteTable sites_;
  std::map<DefinitionKey, std::uint32_t> ambiguous_;  // how many references have it as one of several candidates
  std::map<FileId, std::vector<DefinitionKey>> ambiguous_by_file_;  // what each file added to those counts
};

class Postings::Reading {
 public:
  // FileIds are below `files`.
  explicit Reading(std::uint32_t files) : files_(files) {}
  // Reads piece `piece` from its bytes; false when they are damaged. Different pieces may be read at once.
  bool piece(std::size_t piece, std::string_view bytes);
  // The postings of every piece, once each was read; nothing when a definition comes in two shares.
  std::optional<Postings> joined() &&;

 private:
  Postings postings_;                             // the first share of the sites, and the ambiguities
  std::array<SiteTable, SiteShares - 1> spares_;  // the later shares of the sites, in order
  std::uint32_t files_;
};

}  // namespace vlog_semantic::workspace
