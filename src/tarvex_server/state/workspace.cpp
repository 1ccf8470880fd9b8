#include "tarvex_server/state/workspace.hpp"

#include <algorithm>
#include <map>
#include <new>

#include "base/os/files.hpp"
#include "tarvex_server/state/buffers.hpp"

namespace tarvex_server::state {
namespace {

void insert_sorted(std::vector<base::Path>& paths, base::Path path) {
  const auto at = std::ranges::lower_bound(paths, path);
  if (at == paths.end() || *at != path) paths.insert(at, std::move(path));
}

}  // namespace

const Document* Workspace::document(std::string_view uri) const {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

Document* Workspace::document(std::string_view uri) {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

std::vector<std::string> Workspace::open_uris() const {
  std::vector<std::string> uris;
  uris.reserve(documents_.size());
  for (const auto& [uri, document] : documents_) uris.push_back(uri);
  return uris;
}

const std::optional<base::Path>& Workspace::identity_of(const std::string& uri, const Document& document) const {
  const auto known = identities_.find(uri);
  if (known != identities_.end()) return known->second;
  return identities_.emplace(uri, document.path ? base::os::canonical(*document.path) : std::nullopt).first->second;
}

Document& Workspace::install_document(std::string uri, Document document) {
  forget_identities();
  if (document.path) {
    forget_view(*document.path);
    note_opened(*document.path);
  }
  const auto found = documents_.find(uri);
  if (found != documents_.end()) {
    found->second = std::move(document);
    return found->second;
  }
  return documents_.emplace(std::move(uri), std::move(document)).first->second;
}

void Workspace::note_opened(const base::Path& file) {
  if (auto directory = file.parent()) insert_sorted(opened, std::move(*directory));
}

bool Workspace::close_document(std::string_view uri) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return false;
  forget_identities();
  if (found->second.path) forget_view(*found->second.path);
  documents_.erase(found);
  return true;
}

std::vector<std::string> Workspace::take_moved_colours() {
  std::vector<std::string> moved;
  for (auto& [uri, document] : documents_) {
    if (std::exchange(document.colours_moved, false)) moved.push_back(uri);
  }
  return moved;
}

std::optional<OpenDocument> Workspace::open_document_for_path(const base::Path& path) const {
  for (const auto& [uri, document] : documents_) {
    if (document.path && *document.path == path) return OpenDocument{uri, &document};
  }
  if (documents_.empty()) return std::nullopt;
  const std::optional<base::Path> canonical = base::os::canonical(path);
  if (!canonical) return std::nullopt;
  std::optional<OpenDocument> best;
  for (const auto& [uri, document] : documents_) {
    if (!document.path || buffers::case_only_mismatch(*document.path, path)) continue;
    if (identity_of(uri, document) != canonical) continue;
    if (!best || *document.path < *best->document->path) best = OpenDocument{uri, &document};
  }
  return best;
}

bool Workspace::has_other_document_for(std::string_view uri, const base::Path& path) const {
  if (documents_.empty() || (documents_.size() == 1 && documents_.contains(uri))) return false;
  for (const auto& [other, document] : documents_) {
    if (other != uri && document.path && *document.path == path) return true;
  }
  const std::optional<base::Path> canonical = base::os::canonical(path);
  if (!canonical) return false;
  return std::ranges::any_of(documents_, [&](const auto& entry) {
    const auto& [other, document] = entry;
    return other != uri && document.path && !buffers::case_only_mismatch(*document.path, path) &&
           identity_of(other, document) == canonical;
  });
}

std::optional<base::Path> Workspace::answering_path(const std::string& uri, const Document& document) const {
  if (!document.path) return std::nullopt;
  if (!has_other_document_for(uri, *document.path)) return *document.path;
  // The buffer that a place in the file, as the index spells it, is read from.
  base::Path indexed = index_path_for(*document.path);
  const std::optional<OpenDocument> answering = open_document_for_path(indexed);
  if (!answering || answering->document != &document) return std::nullopt;
  return indexed;
}

std::optional<BufferAnalysis> Workspace::analysis_of(const base::Path& path) const {
  const std::optional<OpenDocument> open = open_document_for_path(path);
  if (!open || open->document->large) return std::nullopt;
  return BufferAnalysis::of(open->document->facts(path));
}

std::optional<FileId> Workspace::index_file_id(const base::Path& path) const {
  if (const auto file = index_.file_id(path)) return file;
  const std::optional<base::Path> canonical = base::os::canonical(path);
  if (!canonical) return std::nullopt;
  if (!canonical_index_) {
    canonical_index_.emplace();
    for (const FileFacts* facts : index_.live_records()) {
      if (auto identity = base::os::canonical(facts->path))
        canonical_index_->try_emplace(std::move(*identity), facts->path);
    }
  }
  const auto found = canonical_index_->find(*canonical);
  if (found == canonical_index_->end() || buffers::case_only_mismatch(found->second, path)) return std::nullopt;
  return index_.file_id(found->second);
}

base::Path Workspace::index_path_for(const base::Path& path) const {
  const std::optional<FileId> file = index_file_id(path);
  const base::Path* indexed = file ? index_.path_of(*file) : nullptr;
  return indexed ? *indexed : path;
}

base::Result<std::string> Workspace::text_of(const base::Path& path) const {
  if (const auto open = open_document_for_path(path)) return std::string(open->document->text());
  return base::os::read_text(path);
}

bool Workspace::is_same_file(const base::Path& a, const base::Path& b) {
  if (a == b) return true;
  if (buffers::case_only_mismatch(a, b)) return false;
  const auto left = base::os::canonical(a), right = base::os::canonical(b);
  return left && right && *left == *right;
}

std::optional<std::string> Workspace::current_text(const base::Path& path) const {
  if (const auto open = open_document_for_path(path); open && !open->document->large) {
    return std::string(open->document->text());
  }
  std::uint64_t metadata_queries = 0;
  if (discover::oversize(discover::Found::of(path), settings.max_file_size, metadata_queries)) return std::nullopt;
  auto text = base::os::read_text(path);
  if (!text) return std::nullopt;
  return *std::move(text);
}

SharedView Workspace::file_view(const base::Path& path) const {
  if (open_document_for_path(path)) return nullptr;
  if (SharedView hit = views_.find(path)) return hit;
  auto text = base::os::read_text(path);
  if (!text) return nullptr;
  auto view = std::make_shared<const FileView>(path, *std::move(text));
  views_.insert(view);
  return view;
}

Workspace::~Workspace() { finish_image_write(); }

void Workspace::absorb(std::vector<FileFacts> facts, std::span<const base::Path> removed,
                       std::optional<WorkspaceIndex::TablesReader> tables_ready) {
  bool reach_changes = false;
  if (census_) {
    // One word tally per changed file, where taking the census again would count every file.
    for (const FileFacts& fresh : facts) {
      const FileFacts* before = index_.facts_for(fresh.path);
      census_->retally(before ? std::span<const std::string>(before->words) : std::span<const std::string>(),
                       fresh.words);
      reach_changes |= before ? before->inclusions != fresh.inclusions : !fresh.inclusions.empty();
    }
    for (const base::Path& path : removed) {
      const FileFacts* before = index_.facts_for(path);
      if (!before) continue;
      census_->retally(before->words, {});
      reach_changes |= !before->inclusions.empty();
    }
  }
  // A change that runs out of memory may leave the index half made; what it held before is built again from these.
  held_before_ = index_.held_records();
  index_.absorb(std::move(facts), removed, &scan_pool(), tables_ready);
  held_before_.reset();
  if (reach_changes) census_->refresh_reach(index_);
}

void Workspace::settle_short_index() {
  census_.reset();
  forget_canonical_index();
  absorbed.clear();
  if (std::optional before = std::exchange(held_before_, std::nullopt)) {
    try {
      adopt_index(WorkspaceIndex::of_held(*std::move(before), &scan_pool()));
    } catch (const std::bad_alloc&) {
      adopt_index(WorkspaceIndex());
    }
  }
  includes = IncludeGraph();
  try {
    std::map<base::Path, Candidates::Words> words;
    for (const FileFacts* facts : index_.live_records()) words.emplace(facts->path, facts->words);
    candidates = Candidates::from_words(index_, std::move(words), &scan_pool());
  } catch (const std::bad_alloc&) {
    candidates = Candidates();
  }
  for (auto& [uri, document] : documents_) document.refresh_overlay(index_);
}

bool Workspace::update_facts(FileFacts facts) {
  ++index_edits_;
  return census_ ? tarvex_project::update_counted(index_, *census_, std::move(facts))
                 : index_.update_facts(std::move(facts));
}

void Workspace::update_all_facts(std::vector<FileFacts> facts) {
  ++index_edits_;
  absorb(std::move(facts), {});
}

void Workspace::adopt_index(WorkspaceIndex index) {
  index_ = std::move(index);
  census_.reset();
}

void Workspace::withdraw(const base::Path& path) {
  ++index_edits_;
  if (census_) return tarvex_project::withdraw_counted(index_, *census_, path);
  index_.withdraw(path);
}

const tarvex_project::Census& Workspace::census() const {
  if (!census_) census_ = tarvex_project::Census::of(index_);
  return *census_;
}

}  // namespace tarvex_server::state
