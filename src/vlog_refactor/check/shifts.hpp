// The position map of a whole set of edits: carries ranges of the old texts into the edited ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor {

// The edits of one file, by its position in the scope.
struct PositionEdits {
  std::size_t file = 0;
  std::vector<TextEdit> edits;
};

}  // namespace vlog_refactor

namespace vlog_refactor::check {

class Shifts {
  struct File;

 public:
  // The shifts of one file, found once for many ranges.
  class View {
   public:
    TextRange map(TextRange range) const;
    std::string_view name(TextRange range, std::string_view fallback) const;

   private:
    friend class Shifts;
    View(const File* file, const std::string* new_name) : file_(file), new_name_(new_name) {}
    const File* file_;
    const std::string* new_name_;
  };

  Shifts() = default;
  // Entries outside the scope are left out; a later entry for a path replaces an earlier one.
  Shifts(std::span<const scope::File> files, std::span<const PositionEdits> edits, std::string new_name);

  const std::string& new_name() const { return new_name_; }
  // Unchanged for a file without shifts.
  TextRange map(const base::Path& path, TextRange range) const;
  // The new name when an edit replaced exactly this range, else the fallback.
  std::string_view name(const base::Path& path, TextRange range, std::string_view fallback) const;
  std::span<const Shift> of(const base::Path& path) const;
  View view(const base::Path& path) const { return {find(path), &new_name_}; }

 private:
  // The shifts of one file, with the length change of all shifts before each, so that a range is carried by
  // bisection rather than by a walk over every edit.
  struct File {
    std::vector<Shift> shifts;
    std::vector<std::int64_t> delta_before;  // one more than shifts
    bool ordered = true;                     // ascending and disjoint, as edits should be
  };

  const File* find(const base::Path& path) const;

  std::string new_name_;
  std::map<base::Path, File> by_path_;
};

}  // namespace vlog_refactor::check
