#include "vlog_refactor/check/shifts.hpp"

#include <algorithm>
#include <limits>

namespace vlog_refactor::check {

Shifts::Shifts(std::span<const scope::File> files, std::span<const PositionEdits> edits, std::string new_name)
    : new_name_(std::move(new_name)) {
  for (const PositionEdits& entry : edits) {
    if (entry.file >= files.size()) continue;
    File file{.shifts = Shift::of(entry.edits)};
    file.delta_before.reserve(file.shifts.size() + 1);
    std::int64_t delta = 0;
    file.delta_before.push_back(0);
    for (std::size_t i = 0; i < file.shifts.size(); ++i) {
      const Shift& shift = file.shifts[i];
      if (shift.start > shift.end || (i > 0 && shift.start < file.shifts[i - 1].end)) file.ordered = false;
      delta += std::int64_t(shift.new_len) - (std::int64_t(shift.end) - std::min(shift.start, shift.end));
      file.delta_before.push_back(delta);
    }
    by_path_.insert_or_assign(*files[entry.file].path, std::move(file));
  }
}

const Shifts::File* Shifts::find(const base::Path& path) const {
  const auto found = by_path_.find(path);
  return found == by_path_.end() ? nullptr : &found->second;
}

std::span<const Shift> Shifts::of(const base::Path& path) const {
  const File* file = find(path);
  return file ? std::span<const Shift>(file->shifts) : std::span<const Shift>();
}

TextRange Shifts::map(const base::Path& path, TextRange range) const { return view(path).map(range); }

std::string_view Shifts::name(const base::Path& path, TextRange range, std::string_view fallback) const {
  return view(path).name(range, fallback);
}

TextRange Shifts::View::map(TextRange range) const {
  const File* file = file_;
  if (!file || file->shifts.empty()) return range;
  if (!file->ordered) return map_range(file->shifts, range);
  constexpr std::int64_t Max = std::numeric_limits<std::uint32_t>::max();
  // The shifts that end at or before the range's start are a prefix, since their ends ascend.
  const auto before = std::ranges::upper_bound(file->shifts, range.start, {}, &Shift::end) - file->shifts.begin();
  const std::int64_t start = std::clamp<std::int64_t>(range.start + file->delta_before[before], 0, Max);
  std::int64_t length = range.end >= range.start ? range.end - range.start : 0;
  const auto same = std::ranges::lower_bound(file->shifts, range.start, {}, &Shift::start);
  for (auto at = same; at != file->shifts.end() && at->start == range.start; ++at) {
    if (at->end == range.end) {
      length = at->new_len;
      break;
    }
  }
  const std::int64_t end = start + length > Max ? start : start + length;
  return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
}

std::string_view Shifts::View::name(TextRange range, std::string_view fallback) const {
  const File* file = file_;
  if (!file) return fallback;
  if (file->ordered) {
    const auto same = std::ranges::lower_bound(file->shifts, range.start, {}, &Shift::start);
    for (auto at = same; at != file->shifts.end() && at->start == range.start; ++at) {
      if (at->end == range.end) return *new_name_;
    }
    return fallback;
  }
  const bool replaced = std::ranges::any_of(
      file->shifts, [&](const Shift& shift) { return shift.start == range.start && shift.end == range.end; });
  return replaced ? std::string_view(*new_name_) : fallback;
}

}  // namespace vlog_refactor::check
