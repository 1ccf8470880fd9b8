#include "tarvex_project/mentions.hpp"

#include <algorithm>
#include <utility>

namespace tarvex_project {
namespace {

using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::Defs;
using vlog_semantic::workspace::FileFacts;

bool holds(const FileFacts& facts, std::string_view word) {
  return std::ranges::binary_search(facts.words, word, std::less<>());
}

}  // namespace

namespace {

std::vector<vlog_semantic::inclusions::Source> inclusion_sources(const WorkspaceIndex& index) {
  std::vector<vlog_semantic::inclusions::Source> sources;
  for (const FileId file : index.live_files()) {
    const FileFacts& facts = *index.facts_of(file);
    sources.push_back({facts.path.file_name().value_or(""), &facts.inclusions});
  }
  return sources;
}

}  // namespace

std::set<std::string, std::less<>> open_to_unknown_imports(const WorkspaceIndex& index) {
  return vlog_semantic::inclusions::open_to_unknown_imports(inclusion_sources(index));
}

std::set<std::string, std::less<>> included_in_classes(const WorkspaceIndex& index) {
  return vlog_semantic::inclusions::included_in_classes(inclusion_sources(index));
}

Census Census::of(const WorkspaceIndex& index) {
  Census census;
  for (const FileId file : index.live_files()) {
    for (const std::string& word : index.facts_of(file)->words) census.add(word);
  }
  census.refresh_reach(index);
  return census;
}

void Census::retally(std::span<const std::string> before, std::span<const std::string> after) {
  // Both are ascending, so one merge finds what went and what came.
  auto old_word = before.begin();
  auto new_word = after.begin();
  while (old_word != before.end() || new_word != after.end()) {
    if (new_word == after.end() || (old_word != before.end() && *old_word < *new_word)) {
      drop(*old_word++);
    } else if (old_word == before.end() || *new_word < *old_word) {
      add(*new_word++);
    } else {
      ++old_word;
      ++new_word;
    }
  }
}

void Census::refresh_reach(const WorkspaceIndex& index) {
  // One look at every file's includes answers both questions.
  const auto sources = inclusion_sources(index);
  open_ = vlog_semantic::inclusions::open_to_unknown_imports(sources);
  in_classes_ = vlog_semantic::inclusions::included_in_classes(sources);
}

std::uint32_t Census::files_with(std::string_view word) const {
  const auto found = counts_.find(word);
  return found == counts_.end() ? 0 : found->second;
}

void Census::add(std::string_view word) {
  const auto found = counts_.find(word);
  if (found != counts_.end()) {
    ++found->second;
  } else {
    counts_.emplace(word, 1);
  }
}

void Census::drop(std::string_view word) {
  const auto found = counts_.find(word);
  if (found == counts_.end()) return;
  if (--found->second == 0) counts_.erase(found);
}

// What a file includes and imports changes seldom, so the files reached are found afresh when it does.
bool update_counted(WorkspaceIndex& index, Census& census, FileFacts facts) {
  const FileFacts* before = index.facts_for(facts.path);
  census.retally(before ? std::span<const std::string>(before->words) : std::span<const std::string>(), facts.words);
  const bool reach_changes = before ? before->inclusions != facts.inclusions : !facts.inclusions.empty();
  const bool changed = index.update_facts(std::move(facts));
  if (reach_changes) census.refresh_reach(index);
  return changed;
}

void withdraw_counted(WorkspaceIndex& index, Census& census, const base::Path& path) {
  const FileFacts* before = index.facts_for(path);
  if (!before) return index.withdraw(path);
  census.retally(before->words, {});
  const bool reach_changes = !before->inclusions.empty();
  index.withdraw(path);
  if (reach_changes) census.refresh_reach(index);
}

bool IndexMentions::self_holds(std::string_view name) const {
  const FileFacts* own = self_ ? index_.facts_of(*self_) : nullptr;
  return own && holds(*own, name);
}

bool IndexMentions::mentioned_elsewhere(std::string_view name) const {
  if (census_) return census_->files_with(name) > (self_holds(name) ? 1U : 0U);
  for (std::uint32_t at = 0; at < index_.path_count(); ++at) {
    const FileId file{at};
    if (file == self_) continue;
    // None for a file marked removed.
    if (const FileFacts* facts = index_.facts_of(file); facts && holds(*facts, name)) return true;
  }
  return false;
}

std::optional<vlog_linter::ModuleInterface> IndexMentions::module_interface(std::string_view name) const {
  const Defs units = index_.units(name);
  if (units.size() != 1 || !units[0].is_instantiable() || units[0].interface_unknown) return std::nullopt;
  vlog_linter::ModuleInterface answer;
  for (const auto& [member, definitions] : index_.members_of(name)) {
    if (definitions.empty()) continue;
    if (definitions.front().kind == SymbolKind::Port) answer.ports.push_back(member);
    if (definitions.front().kind == SymbolKind::Param) answer.parameters.push_back(member);
  }
  return answer;
}

std::optional<std::string_view> IndexMentions::own_file_name() const {
  const base::Path* path = self_ ? index_.path_of(*self_) : nullptr;
  return path ? path->file_name() : std::nullopt;
}

bool IndexMentions::included_after_unknown_import() const {
  const std::optional<std::string_view> name = own_file_name();
  if (!name) return false;
  if (census_) return census_->included_after_unknown_import(*name);
  return open_to_unknown_imports(index_).contains(*name);
}

bool IndexMentions::included_in_class() const {
  const std::optional<std::string_view> name = own_file_name();
  if (!name) return false;
  if (census_) return census_->included_in_class(*name);
  return included_in_classes(index_).contains(*name);
}

vlog_semantic::imports::Exports IndexMentions::package_exports(std::string_view name) const {
  return index_.exports(name);
}

}  // namespace tarvex_project
