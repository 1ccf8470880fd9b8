#include "tarvex_server/server/sync.hpp"

#include <algorithm>
#include <limits>

namespace tarvex_server::server {

Applied apply_changes_at(std::string_view base, const std::vector<ContentChange>& changes) {
  Applied applied{std::string(base), std::nullopt};
  for (const ContentChange& change : changes) {
    if (!change.range) {
      applied.text = change.text;
      applied.end_of_last_edit.reset();
      continue;
    }
    const vlog_parser::LineIndex lines(applied.text);
    const Positions positions(applied.text, lines);
    const std::uint32_t start = positions.offset(change.range->start);
    const std::uint32_t end = std::max(start, positions.offset(change.range->end));
    applied.text.replace(start, end - start, change.text);
    const std::uint64_t after = std::uint64_t{start} + change.text.size();
    applied.end_of_last_edit = after <= std::numeric_limits<std::uint32_t>::max()
                                   ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(after))
                                   : std::nullopt;
  }
  return applied;
}

}  // namespace tarvex_server::server
