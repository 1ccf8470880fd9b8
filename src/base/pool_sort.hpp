// A stable sort that a pool makes side by side.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <vector>

#include "base/pool.hpp"

namespace base {

// Sorts `items` as `std::stable_sort` does: shares of them sorted side by side on `pool`, then merged pairwise, the
// pairs of each round side by side. A stable order is the only one of its kind, so it is that of one thread.
template <class T, class Less>
void stable_sort(Pool* pool, std::vector<T>& items, Less less) {
  // Below this many items a share costs more to hand over than to sort.
  constexpr std::size_t LeastShare = 2048;
  const std::size_t threads = pool ? pool->threads() : 1;
  const std::size_t shares = std::bit_floor(std::max<std::size_t>(1, std::min(threads, items.size() / LeastShare)));
  if (!pool || shares == 1) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  const auto at = [&](std::vector<T>& list, std::size_t share) {
    return list.begin() + static_cast<std::ptrdiff_t>(items.size() * share / shares);
  };
  pool->for_each(shares, [&](std::size_t share) { std::stable_sort(at(items, share), at(items, share + 1), less); });
  std::vector<T> merged(items.size());
  for (std::size_t width = 1; width < shares; width *= 2) {
    pool->for_each(shares / (2 * width), [&](std::size_t pair) {
      const std::size_t first = 2 * pair * width;
      // Of equal items those of the first run come first, as they stood.
      std::merge(std::make_move_iterator(at(items, first)), std::make_move_iterator(at(items, first + width)),
                 std::make_move_iterator(at(items, first + width)),
                 std::make_move_iterator(at(items, first + 2 * width)), at(merged, first), less);
    });
    items.swap(merged);
  }
}

}  // namespace base
