// Which files must be resolved again when the entries of a name change.
//
// While a file is resolved, every lookup notes the name that it reads, found or not: a file that instantiates
// an unknown module is resolved again as soon as some file declares it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/pool.hpp"
#include "vlog_semantic/workspace/image.hpp"
#include "vlog_semantic/workspace/names.hpp"

namespace vlog_semantic::workspace {

// The table that a name was looked up in.
enum class DependencyKind : std::uint8_t { Unit, Members, HierMembers, Bases, Reexports };

inline constexpr std::array DependencyKinds{DependencyKind::Unit, DependencyKind::Members, DependencyKind::HierMembers,
                                            DependencyKind::Bases, DependencyKind::Reexports};

template <class T>
struct PerKind {
  std::array<T, DependencyKinds.size()> values;

  T& operator[](DependencyKind kind) { return values[std::to_underlying(kind)]; }
  const T& operator[](DependencyKind kind) const { return values[std::to_underlying(kind)]; }

  friend bool operator==(const PerKind&, const PerKind&) = default;
};

using Reads = PerKind<NameSet>;

namespace dependents {

// The names that `computation` notes on this thread. A recording inside another keeps its names to itself.
Reads recording(base::FunctionRef<void()> computation);

// Does nothing outside a recording.
void note(DependencyKind kind, std::string_view name);

}  // namespace dependents

class Dependents {
 public:
  // Ascending, without repeats.
  std::span<const FileId> readers_of(DependencyKind kind, std::string_view name) const;

  void add(FileId file, const Reads& reads);
  // `add` of each file with its reads, in this order, which it uses up. A pool files the kinds side by side, each
  // kind taking every file in order, so the readers are those that `add` files; each frees what it has filed.
  void add_all(std::span<const FileId> files, std::vector<Reads> reads, base::Pool* pool = nullptr);
  void remove(FileId file, const Reads& reads);
  // Visits every name.
  void remove_all(base::FunctionRef<bool(FileId)> is_removed);
  // Gives each file `file` the FileId `moved_to[file]`. The order of files stays as it is.
  void renumber(std::span<const FileId> moved_to);

  // As an index image keeps them. A damaged image fails the reader; FileIds are below `files`.
  void encode(image::Writer& out) const;
  static Dependents decode(image::Reader& in, std::uint32_t files);

  friend bool operator==(const Dependents&, const Dependents&) = default;

 private:
  PerKind<NameMap<std::vector<FileId>>> readers_;
};

}  // namespace vlog_semantic::workspace
