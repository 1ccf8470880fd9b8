#include "tarvex_server/state/views.hpp"

#include <algorithm>

namespace tarvex_server::state {

SharedView FileViews::find(const base::Path& path) {
  const auto hit = std::ranges::find_if(views_, [&](const SharedView& view) { return view->path == path; });
  if (hit == views_.end()) return nullptr;
  std::rotate(views_.begin(), hit, hit + 1);
  return views_.front();
}

void FileViews::insert(SharedView view) {
  views_.insert(views_.begin(), std::move(view));
  // The newest always stays; each older one only while the texts so far fit together.
  std::size_t bytes = views_.front()->text.size();
  std::size_t kept = 1;
  while (kept < views_.size() && kept < MaxViews) {
    bytes += views_[kept]->text.size();
    if (bytes > MaxBytes) break;
    ++kept;
  }
  views_.resize(kept);
}

void FileViews::forget(const base::Path& path) {
  std::erase_if(views_, [&](const SharedView& view) { return view->path == path; });
}

}  // namespace tarvex_server::state
