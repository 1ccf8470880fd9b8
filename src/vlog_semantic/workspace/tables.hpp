// What the files of a project declare, by name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/pool.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/image.hpp"
#include "vlog_semantic/workspace/names.hpp"

namespace vlog_semantic::workspace {

// A `Decl` in the index, where its name is the key that it is filed under.
struct Def {
  FileId file{};
  SymbolKind kind = SymbolKind::Var;
  TextRange name_range;
  TextRange range;
  std::optional<TextRange> second_range;
  DeclLines lines;
  std::string type_name;
  bool interface_unknown = false;  // as the unit's `Decl` has it

  bool is_instantiable() const { return is_any_of(kind, SymbolKind::Module, SymbolKind::Interface); }

  friend bool operator==(const Def&, const Def&) = default;
};

using Defs = std::span<const Def>;

// Something of a digest, with the file that it came from.
template <class T>
struct InFile : T {
  FileId file{};

  friend bool operator==(const InFile&, const InFile&) = default;
};

using InstantiationEdge = InFile<SiteFact>;
using InheritanceEdge = InFile<DeclSite>;  // the class that extends

struct NameEntry {
  FileId file{};
  std::string name;

  friend bool operator==(const NameEntry&, const NameEntry&) = default;
};

struct DefineEntry {
  FileId file{};
  std::uint32_t index = 0;  // in that file's `defines`

  friend bool operator==(const DefineEntry&, const DefineEntry&) = default;
};

// Every list is ascending by file, then in the order of that file's digest, and none is empty. Nothing is merged:
// a name that is declared twice has two entries.
template <class Entry>
using NameTable = NameMap<std::vector<Entry>>;

// Nothing here points into a digest, so a copy stands on its own.
struct NameTables {
  NameTable<Def> units;
  NameMap<NameTable<Def>> members;              // the ordinary ones, by owner key and then by name
  NameMap<NameTable<Def>> hier_members;         // the same for those that only a hierarchical path reaches
  NameTable<NameEntry> owners;                  // by member name: the owner keys of both tables that have one
  NameTable<InstantiationEdge> instantiations;  // by the instantiated module
  NameTable<InheritanceEdge> inheritance;       // by the base class, without its package
  NameTable<NameEntry> bases;                   // by class: what it extends, as written; the first entry counts
  NameTable<InFile<Reexport>> reexports;        // by the exporting package
  NameTable<DefineEntry> defines;               // by macro; an `undef` has no entry

  // The file comes after all that are in the tables.
  void append(FileId file, const FileFacts& facts);
  // `append` of each file in turn, the first with the FileId `first` and each next one with the next; a pool fills
  // the tables side by side.
  void append_all(FileId first, std::span<const FileFacts* const> files, base::Pool* pool);
  // The tables hold nothing of the file yet.
  void insert(FileId file, const FileFacts& facts);
  // `facts` are those that the file was added with.
  void remove(FileId file, const FileFacts& facts);
  // `remove(file, before)` and then `insert(file, after)`, with the same result.
  void replace(FileId file, const FileFacts& before, const FileFacts& after);
  // Gives each key that the file's entries join an empty list here (of the members, an owner an empty table), so
  // that the tables tell which keys a file touches.
  void note_keys(const FileFacts& facts);
  // Gives each file `file` the FileId `moved_to[file]`. The order of files stays as it is.
  void renumber(std::span<const FileId> moved_to);

  // As an index image keeps them, in pieces that can be read side by side: each table a piece of its own, but the
  // largest by far (the two member tables and the owners of members) `Shares` pieces each, their keys cut into runs
  // of as many keys each.
  static constexpr std::size_t Shares = 4;
  static constexpr std::size_t Pieces = 6 + 3 * Shares;
  void encode(image::Writer& out) const;
  // The bytes of piece `piece` of those, without its length; any piece may be written at once with another.
  void encode_piece(std::size_t piece, image::Writer& out) const;
  // The pieces that `encode` wrote, in order; a damaged image fails the reader.
  static std::array<std::string_view, Pieces> pieces(image::Reader& in);

  // Reads the pieces that `encode` wrote.
  class Reading;

  friend bool operator==(const NameTables&, const NameTables&) = default;
};

// Reads the pieces that `NameTables::encode` wrote, each into a table of its own, so that any thread may read any
// piece, and joins them at the end.
class NameTables::Reading {
 public:
  // FileIds are below `files`.
  explicit Reading(std::uint32_t files) : files_(files) {}
  // Reads piece `piece` from its bytes; false when they are damaged. Different pieces may be read at once.
  bool piece(std::size_t piece, std::string_view bytes);
  // The tables of every piece, once each was read; nothing when a key comes in two shares of one table.
  std::optional<NameTables> joined() &&;

 private:
  NameTables tables_;                          // each table with its first share
  std::array<NameTables, Shares - 1> spares_;  // the later shares, in order
  std::uint32_t files_;
};

}  // namespace vlog_semantic::workspace
