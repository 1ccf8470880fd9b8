// A canonical summary of what one file means: its declarations and what each of its names resolves to, told by
// position only. Verifications print a file before and after the planned edits and compare the two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vlog_refactor/check/shifts.hpp"
#include "vlog_semantic/workspace/external.hpp"

namespace vlog_refactor::check {

// Its path is a view into the index it was found in, or of the file it was printed for, which outlive the comparison.
struct Location {
  std::string_view path;  // "?" for a file the index does not know or marks dead
  std::uint32_t start = 0, end = 0;

  friend bool operator==(const Location&, const Location&) = default;
};

struct Anchor {
  struct Local {
    std::uint32_t start = 0, end = 0;
    friend bool operator==(const Local&, const Local&) = default;
  };
  struct Targets {
    std::vector<Location> targets;
  };
  struct Unresolved {};

  std::variant<Local, Targets, Unresolved> value;

  friend bool operator==(const Anchor& a, const Anchor& b);
};

// Its names are views into the model it was printed from or into the shifts' new name, which outlive the
// comparison as the paths do.
struct Print {
  struct Declaration {
    std::uint32_t start = 0, end = 0;
    std::string_view name;
    vlog_semantic::SymbolKind kind{};
  };
  struct Name {
    std::uint32_t start = 0, end = 0;
    std::string_view name;
    Anchor anchor;
  };

  std::vector<Declaration> declarations;
  std::vector<Name> names;

  // The phrase naming the first difference of `after` from `before`.
  static std::optional<std::string> first_difference(const Print& before, const Print& after);
};

// The files whose meaning the edits can change: the edited ones, and those that spell a watched name.
std::vector<std::size_t> watched_files(std::span<const scope::File> files, std::span<const PositionEdits> edits,
                                       std::span<const std::string_view> names);

// The same over a scope, whose digests spare the search of files that spell neither name in their code: a name that
// stands only in a file's comments and strings cannot change what the file means.
std::vector<std::size_t> watched_files(const scope::Scope& scope, std::span<const PositionEdits> edits,
                                       std::span<const std::string_view> names);

Print print(const vlog_semantic::Semantics& semantics, const vlog_semantic::workspace::ExternalResolutions& external,
            const vlog_semantic::workspace::WorkspaceIndex& index, const base::Path& path, const Shifts& shifts,
            std::span<const TextRange> excluded);

Anchor anchor_of(const vlog_semantic::Semantics& semantics,
                 const vlog_semantic::workspace::ExternalResolutions& external,
                 const vlog_semantic::workspace::WorkspaceIndex& index, const base::Path& path, const Shifts& shifts,
                 vlog_semantic::ReferenceId reference);

// The path the index records for a file, "?" when it does not know it or marks it dead; a view into the index.
std::string_view indexed_path(const vlog_semantic::workspace::WorkspaceIndex& index,
                              vlog_semantic::workspace::FileId file);

}  // namespace vlog_refactor::check
