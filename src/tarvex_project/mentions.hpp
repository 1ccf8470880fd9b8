// What the linter learns about the other files of a project, answered from the workspace index. Both servers lint
// against it: the editor's server one open document at a time, the agent's server every file of a project.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vlog_linter/oracle.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_project {

using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::WorkspaceIndex;

// In how many live files of an index each word stands. Without it, asking whether a name is mentioned elsewhere
// searches every file; with it, one lookup answers. It describes one state of the index: its holder keeps it until
// the index changes, and either builds it again or tells it what one file's change did to the words.
class Census {
 public:
  static Census of(const WorkspaceIndex& index);

  // One file's words were `before` and are now `after`, each ascending and without repeats. A file that comes
  // has no words before; one that goes has none after.
  void retally(std::span<const std::string> before, std::span<const std::string> after);

  std::uint32_t files_with(std::string_view word) const;
  // Finds afresh which files the includes reach, after changes that `retally` was told of.
  void refresh_reach(const WorkspaceIndex& index);
  // Whether a file of that name is reached by the `include directives of a file that imports with `::*` a package
  // no live file declares, or of a file so reached.
  bool included_after_unknown_import(std::string_view file_name) const { return open_.contains(file_name); }
  // Whether a file of that name is reached by an `include directive inside a class body, or by one of a file so
  // reached.
  bool included_in_class(std::string_view file_name) const { return in_classes_.contains(file_name); }

  friend bool operator==(const Census&, const Census&) = default;

 private:
  friend bool update_counted(WorkspaceIndex&, Census&, vlog_semantic::workspace::FileFacts);
  friend void withdraw_counted(WorkspaceIndex&, Census&, const base::Path&);

  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };

  void add(std::string_view word);
  void drop(std::string_view word);

  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> counts_;
  std::set<std::string, std::less<>> open_;        // file names
  std::set<std::string, std::less<>> in_classes_;  // file names
};

// The file names that `Census::included_after_unknown_import` accepts, found afresh.
std::set<std::string, std::less<>> open_to_unknown_imports(const WorkspaceIndex& index);
// The file names that `Census::included_in_class` accepts, found afresh.
std::set<std::string, std::less<>> included_in_classes(const WorkspaceIndex& index);

// Changes of one file that keep the census in step with the index: a census taken afresh counts every word of the
// project, while these count only the file's own.
bool update_counted(WorkspaceIndex& index, Census& census, vlog_semantic::workspace::FileFacts facts);
void withdraw_counted(WorkspaceIndex& index, Census& census, const base::Path& path);

// The oracle of one linted file. It borrows the index, and the census when there is one, for as long as it lives;
// neither may change meanwhile.
class IndexMentions final : public vlog_linter::MentionOracle {
 public:
  // `self` is the linted file's place in the index, if it has one. The census, if given, must be of this index.
  IndexMentions(const WorkspaceIndex& index, std::optional<FileId> self, const Census* census = nullptr)
      : index_(index), self_(self), census_(census) {}

  // Whether a live file of the index other than this one holds the name among its words.
  bool mentioned_elsewhere(std::string_view name) const override;
  // The ports and overridable parameters of the one module or interface of that name, in name order.
  std::optional<vlog_linter::ModuleInterface> module_interface(std::string_view name) const override;
  vlog_semantic::imports::Exports package_exports(std::string_view name) const override;
  // Without a census this looks at every live file.
  bool included_after_unknown_import() const override;
  bool included_in_class() const override;

  std::optional<FileId> self() const { return self_; }

 private:
  bool self_holds(std::string_view name) const;
  // The file name of the file linted, by which other files include it.
  std::optional<std::string_view> own_file_name() const;

  const WorkspaceIndex& index_;
  std::optional<FileId> self_;
  const Census* census_;
};

}  // namespace tarvex_project
