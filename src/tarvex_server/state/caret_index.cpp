#include "tarvex_server/state/caret_index.hpp"

#include <algorithm>

namespace tarvex_server::state {

using vlog_refactor::scope::Source;
using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::WorkspaceIndex;

const WorkspaceIndex* CaretIndex::lend(std::span<const Source> sources, Digest digest) {
  if (lent_) return nullptr;
  // In index order, the first of a path counting, as a scope takes them.
  std::vector<const Source*> files;
  files.reserve(sources.size());
  std::size_t bytes = 0;
  for (const Source& source : sources) {
    files.push_back(&source);
    bytes += source.text.size();
  }
  if (bytes > MaxBytes) {
    clear();
    return nullptr;
  }
  vlog_semantic::workspace::index_order(files, [](const Source* source) -> const base::Path& { return source->path; });

  // A digest that fails halfway leaves nothing kept, rather than texts that the index does not match.
  try {
    std::vector<FileFacts> fresh;
    std::vector<base::Path> removed;
    std::vector<Held> next;
    next.reserve(files.size());
    auto old = held_.begin();
    for (const Source* file : files) {
      for (; old != held_.end() && old->path < file->path; ++old) removed.push_back(std::move(old->path));
      const bool kept = old != held_.end() && old->path == file->path;
      if (!kept || old->text != file->text) fresh.push_back(digest(file->path, file->text));
      if (kept) {
        if (old->text != file->text) old->text = file->text;
        next.push_back(std::move(*old++));
      } else {
        next.push_back({file->path, file->text});
      }
    }
    for (; old != held_.end(); ++old) removed.push_back(std::move(old->path));
    if (!fresh.empty() || !removed.empty()) index_.absorb(std::move(fresh), removed);
    held_ = std::move(next);
  } catch (...) {
    clear();
    throw;
  }
  lent_ = true;
  return &index_;
}

bool CaretIndex::indexed_from(const base::Path& path, std::string_view text) const {
  const auto found = std::ranges::lower_bound(held_, path, {}, &Held::path);
  return found != held_.end() && found->path == path && found->text == text;
}

void CaretIndex::clear() {
  index_ = WorkspaceIndex::for_lookups({});
  held_.clear();
}

}  // namespace tarvex_server::state
