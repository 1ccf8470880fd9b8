#include "tarvex_server/state/buffers.hpp"

#include <algorithm>
#include <string>

#include "base/ascii.hpp"

namespace tarvex_server::state::buffers {

bool case_only_mismatch(const base::Path& a, const base::Path& b) {
  if (a == b) return false;
  const std::string left = a.display();
  const std::string right = b.display();
  return left.size() == right.size() &&
         std::ranges::equal(left, right, [](char x, char y) { return base::to_lower(x) == base::to_lower(y); });
}

}  // namespace tarvex_server::state::buffers
