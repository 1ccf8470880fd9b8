#include "tarvex_server/server/sync.hpp"

#include <algorithm>
#include <limits>

namespace tarvex_server::server {

namespace {

std::vector<std::uint32_t> line_starts(std::string_view text) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    starts.push_back(static_cast<std::uint32_t>(at + 1));
  }
  return starts;
}

// The line starts after `start..end` became `inserted`: those inside the replaced bytes go, those of the inserted
// text come, and the later ones move by the change in length.
void patch(std::vector<std::uint32_t>& starts, std::uint32_t start, std::uint32_t end, std::string_view inserted) {
  const auto first = std::ranges::upper_bound(starts, start);
  const auto last = std::ranges::upper_bound(starts, end);
  const auto delta = static_cast<std::int64_t>(inserted.size()) - static_cast<std::int64_t>(end - start);
  for (auto later = last; later != starts.end(); ++later) {
    *later = static_cast<std::uint32_t>(static_cast<std::int64_t>(*later) + delta);
  }
  std::vector<std::uint32_t> added;
  for (std::size_t at = inserted.find('\n'); at != std::string_view::npos; at = inserted.find('\n', at + 1)) {
    added.push_back(static_cast<std::uint32_t>(start + at + 1));
  }
  const auto at = starts.erase(first, last);
  starts.insert(at, added.begin(), added.end());
}

}  // namespace

// The text is edited in place and its line starts patched, so that many changes in one notification cost what
// they touch rather than the whole text each.
Applied apply_changes_at(std::string_view base, const std::vector<ContentChange>& changes) {
  Applied applied{std::string(base), std::nullopt};
  std::vector<std::uint32_t> starts = line_starts(applied.text);
  for (const ContentChange& change : changes) {
    if (!change.range) {
      applied.text = change.text;
      starts = line_starts(applied.text);
      applied.end_of_last_edit.reset();
      continue;
    }
    const vlog_parser::Utf16Position from = change.range->start;
    const vlog_parser::Utf16Position to = change.range->end;
    const std::uint32_t start = protocol::offset_in(applied.text, starts, from.line, from.character);
    const std::uint32_t end = std::max(start, protocol::offset_in(applied.text, starts, to.line, to.character));
    applied.text.replace(start, end - start, change.text);
    patch(starts, start, end, change.text);
    const std::uint64_t after = std::uint64_t{start} + change.text.size();
    applied.end_of_last_edit = after <= std::numeric_limits<std::uint32_t>::max()
                                   ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(after))
                                   : std::nullopt;
  }
  return applied;
}

}  // namespace tarvex_server::server
