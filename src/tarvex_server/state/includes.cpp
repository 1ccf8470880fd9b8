#include "tarvex_server/state/includes.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/os/files.hpp"
#include "base/utf8.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {
namespace includes {
namespace {

constexpr std::string_view Keyword = "`include";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::size_t skip_blanks(std::string_view line, std::size_t at) {
  while (at < line.size() && is_blank(line[at])) ++at;
  return at;
}

}  // namespace

std::optional<Include> include_on_line(std::string_view line, std::uint32_t start) {
  const std::size_t backtick = skip_blanks(line, 0);
  if (line.substr(backtick, Keyword.size()) != Keyword) return std::nullopt;
  const std::size_t open = skip_blanks(line, backtick + Keyword.size());
  if (open >= line.size() || (line[open] != '"' && line[open] != '<')) return std::nullopt;
  const bool angle = line[open] == '<';
  const std::size_t close = line.find(angle ? '>' : '"', open + 1);
  if (close == std::string_view::npos || close == open + 1) return std::nullopt;
  const std::string_view name = line.substr(open + 1, close - open - 1);
  if (name.find('\n') != std::string_view::npos) return std::nullopt;
  const auto at = [&](std::size_t offset) { return static_cast<std::uint32_t>(start + offset); };
  return Include{.name = std::string(name),
                 .name_range = {at(open), at(close + 1)},
                 .range = {at(backtick), at(close + 1)},
                 .angle = angle};
}

std::vector<Include> scan(std::string_view text) {
  std::vector<Include> found;
  // Only a line that holds the keyword at all is looked at closely, so the search goes from keyword to keyword and
  // never visits the other lines one by one.
  for (std::size_t keyword = text.find(Keyword); keyword != std::string_view::npos;) {
    const std::size_t feed_before = text.rfind('\n', keyword);
    const std::size_t start = feed_before == std::string_view::npos ? 0 : feed_before + 1;
    const std::size_t feed = text.find('\n', keyword);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line = text.substr(start, end - start);
    if (auto include = include_on_line(line, static_cast<std::uint32_t>(start))) found.push_back(*std::move(include));
    keyword = text.find(Keyword, end);
  }
  return found;
}

std::optional<Include> include_at(std::string_view text, const vlog_parser::LineIndex& lines, std::uint32_t offset) {
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  const auto starts = lines.line_starts();
  const auto after = std::ranges::upper_bound(starts, clamped);
  const std::uint32_t line_start = *(after - 1);
  const std::uint32_t line_end = after == starts.end() ? static_cast<std::uint32_t>(text.size()) : *after - 1;
  auto include = include_on_line(text.substr(line_start, line_end - line_start), line_start);
  if (!include || offset < include->range.start || offset >= include->range.end) return std::nullopt;
  return include;
}

namespace {

std::optional<base::Path> found_from(const Workspace& workspace, const std::optional<base::Path>& including,
                                     const Include& include) {
  const auto found = workspace.includes.found(including, include);
  if (!found) return std::nullopt;
  return workspace.index_path_for(workspace.includes.as_the_index_spells_it(*found));
}

}  // namespace

std::optional<base::Path> resolve_for_doc(const Workspace& workspace, const Document& document,
                                          const Include& include) {
  if (auto found = found_from(workspace, document.path, include)) return found;
  if (!document.path) return std::nullopt;
  base::Path indexed = workspace.index_path_for(*document.path);
  if (indexed == *document.path) return std::nullopt;
  return found_from(workspace, indexed, include);
}

std::vector<std::pair<Include, base::Path>> resolved(const Workspace& workspace, const Document& document,
                                                     std::span<const Include> found) {
  std::vector<std::pair<Include, base::Path>> pairs;
  for (const Include& include : found) {
    if (auto path = resolve_for_doc(workspace, document, include)) pairs.emplace_back(include, *std::move(path));
  }
  return pairs;
}

std::vector<DocumentLink> document_links(const Document& document,
                                         std::span<const std::pair<Include, base::Path>> resolved) {
  std::vector<DocumentLink> links;
  for (const auto& [include, path] : resolved) {
    const auto uri = protocol::uri::path_to_uri(path);
    if (!uri) continue;
    links.push_back({.start = document.line_index.utf16_position(document.text(), include.name_range.start),
                     .end = document.line_index.utf16_position(document.text(), include.name_range.end),
                     .target = uri->text(),
                     .tooltip = path.display()});
  }
  return links;
}

std::set<base::Path> reachable_from(const Workspace& workspace, const Document& document) {
  std::vector<base::Path> stack;
  for (auto& [include, path] : resolved(workspace, document, scan(document.text()))) stack.push_back(std::move(path));
  std::set<base::Path> reached;
  while (!stack.empty()) {
    base::Path path = std::move(stack.back());
    stack.pop_back();
    if (reached.contains(path)) continue;
    reached.insert(path);
    base::Path indexed = workspace.index_path_for(path);
    if (indexed != path && !reached.contains(indexed)) stack.push_back(std::move(indexed));
    if (const auto targets = workspace.includes.respelled().find(path);
        targets != workspace.includes.respelled().end()) {
      stack.insert(stack.end(), targets->second.begin(), targets->second.end());
    }
  }
  return reached;
}

}  // namespace includes

namespace {

std::optional<std::string> lowered_text(const base::Path& path) {
  if (!base::is_valid_utf8(path.bytes())) return std::nullopt;
  std::string text = path.bytes();
  std::ranges::transform(text, text.begin(), base::to_lower);
  return text;
}

bool exists_on_disk(const base::Path& path) {
  const auto metadata = base::os::metadata(path);
  return metadata && metadata->kind != base::os::FileKind::Directory;
}

}  // namespace

std::optional<base::Path> IncludeGraph::found_as_if(std::span<const base::Path> dirs,
                                                    const std::optional<base::Path>& including,
                                                    const includes::Include& include, Exists exists) {
  // A name holding NUL names nothing.
  if (include.name.find('\0') != std::string::npos) return std::nullopt;
  const base::Path name(include.name);
  if (name.is_absolute()) return exists(name) ? std::optional(name.normalize()) : std::nullopt;
  if (!include.angle && including) {
    if (const auto directory = including->parent()) {
      const base::Path candidate = directory->join(name);
      if (exists(candidate)) return candidate.normalize();
    }
  }
  for (const base::Path& directory : dirs) {
    const base::Path candidate = directory.join(name);
    if (exists(candidate)) return candidate.normalize();
  }
  return std::nullopt;
}

std::optional<base::Path> IncludeGraph::found(const std::optional<base::Path>& including,
                                              const includes::Include& include) const {
  return found_as_if(include_dirs_, including, include, [](const base::Path& path) { return exists_on_disk(path); });
}

base::Path IncludeGraph::as_the_index_spells_it(const base::Path& path) const {
  if (known_.contains(path)) return path;
  const std::optional<std::string> lowered = lowered_text(path);
  if (!lowered) return path;
  const auto found = lowered_.find(*lowered);
  return found != lowered_.end() && found->second ? *found->second : path;
}

void IncludeGraph::absorb_includes(std::vector<base::Path> dirs, std::span<const base::Path> known,
                                   std::vector<std::pair<base::Path, std::vector<includes::Include>>> included,
                                   base::Pool* pool) {
  include_dirs_ = std::move(dirs);
  // A resolution reads only the directories and the disk, and mostly waits on the disk: each file's directives are
  // resolved on the pool while the known files are learnt, and the graph takes the results in the files' order.
  std::vector<std::vector<base::Path>> targets(included.size());
  base::for_each(pool, included.size() + 1, [&](std::size_t item) {
    if (item == 0) return relearn(known);
    const auto& [path, directives] = included[item - 1];
    if (!directives.empty()) targets[item - 1] = targets_of(path, directives);
  });
  for (std::size_t file = 0; file < included.size(); ++file) {
    auto& [path, directives] = included[file];
    keep_found(path, std::move(directives), std::move(targets[file]));
  }
  respell();
}

void IncludeGraph::relearn(std::span<const base::Path> known) {
  known_.clear();
  lowered_.clear();
  for (const base::Path& path : known) learn(path);
}

bool IncludeGraph::learn(const base::Path& path) {
  // Paths mostly come sorted: a hint at the end saves the searches.
  const std::size_t known = known_.size();
  known_.insert(known_.end(), path);
  if (known_.size() == known) return false;
  if (auto lowered = lowered_text(path)) {
    const std::size_t texts = lowered_.size();
    const auto entry = lowered_.try_emplace(lowered_.end(), *std::move(lowered), path);
    if (lowered_.size() == texts) entry->second.reset();
  }
  return true;
}

void IncludeGraph::respell() {
  respelled_.clear();
  for (const auto& [path, targets] : found_) respell_one(path);
}

void IncludeGraph::respell_one(const base::Path& path) {
  const auto found = found_.find(path);
  if (found == found_.end()) {
    respelled_.erase(path);
    return;
  }
  std::vector<base::Path> spelled;
  spelled.reserve(found->second.size());
  for (const base::Path& target : found->second) spelled.push_back(as_the_index_spells_it(target));
  respelled_.insert_or_assign(path, std::move(spelled));
}

std::vector<base::Path> IncludeGraph::targets_of(const base::Path& path,
                                                 std::span<const includes::Include> directives) const {
  std::vector<base::Path> targets;
  for (const includes::Include& include : directives) {
    if (auto target = found(path, include)) targets.push_back(*std::move(target));
  }
  return targets;
}

void IncludeGraph::rescan_found(const base::Path& path, std::vector<includes::Include> directives) {
  std::vector<base::Path> targets = targets_of(path, directives);
  keep_found(path, std::move(directives), std::move(targets));
}

void IncludeGraph::keep_found(const base::Path& path, std::vector<includes::Include> directives,
                              std::vector<base::Path> targets) {
  includes::keep_or_drop_entry(directives_, path, std::move(directives));
  includes::keep_or_drop_entry(found_, path, std::move(targets));
}

void IncludeGraph::update_held(const base::Path& path, std::string_view text) {
  rescan_found(path, includes::scan(text));
  respell_one(path);
}

void IncludeGraph::remove_files(std::span<const base::Path> paths, std::span<const base::Path> known) {
  relearn(known);
  for (const base::Path& path : paths) {
    found_.erase(path);
    directives_.erase(path);
  }
  respell();
}

void IncludeGraph::refresh_naming_all(std::span<const base::Path> paths) {
  std::set<std::string> names;
  for (const base::Path& path : paths) {
    if (const auto name = path.file_name()) {
      std::string text = base::Path(*name).display();
      std::ranges::transform(text, text.begin(), base::to_lower);
      names.insert(std::move(text));
    }
  }
  if (names.empty()) return;
  const auto mentions = [&](const includes::Include& include) {
    const base::Path included(include.name);
    const auto name = included.file_name();
    if (!name) return true;
    std::string text = base::Path(*name).display();
    std::ranges::transform(text, text.begin(), base::to_lower);
    return names.contains(text);
  };
  std::vector<base::Path> selected;
  for (const auto& [path, directives] : directives_) {
    if (std::ranges::any_of(directives, mentions)) selected.push_back(path);
  }
  for (const base::Path& path : selected) {
    rescan_found(path, directives_.at(path));
    respell_one(path);
  }
}

}  // namespace tarvex_server::state
