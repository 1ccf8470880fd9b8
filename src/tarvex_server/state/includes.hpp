// The `include directives of the project's files and the files they reach. The source is never preprocessed, so a
// directive is found by its line alone and resolved against the disk.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/pool.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/span.hpp"

namespace tarvex_server::state {

class Document;
class Workspace;

namespace includes {

struct Include {
  std::string name;                   // as written between the delimiters; never empty
  vlog_parser::TextRange name_range;  // from the opening delimiter to just after the closing one
  vlog_parser::TextRange range;       // from the backtick to just after the closing delimiter
  bool angle = false;                 // `<name>` rather than `"name"`

  friend bool operator==(const Include&, const Include&) = default;
};

// The directive that the line begins with, after white space. `start` is the offset of the line's first byte.
std::optional<Include> include_on_line(std::string_view line, std::uint32_t start);
// Those of every line, in text order.
std::vector<Include> scan(std::string_view text);

// The directive of the offset's line when the offset lies inside it.
std::optional<Include> include_at(std::string_view text, const vlog_parser::LineIndex& lines, std::uint32_t offset);

// The file that a directive of an open document reaches, as the index spells it.
std::optional<base::Path> resolve_for_doc(const Workspace& workspace, const Document& document, const Include& include);
// The directives that resolve, each with its file, in text order.
std::vector<std::pair<Include, base::Path>> resolved(const Workspace& workspace, const Document& document,
                                                     std::span<const Include> found);
// A clickable directive: the name with its delimiters, the file it reaches and how the file is shown.
struct DocumentLink {
  vlog_parser::Utf16Position start, end;
  std::string target;  // the file's URI
  std::string tooltip;

  friend bool operator==(const DocumentLink&, const DocumentLink&) = default;
};

// In directive order; a file that has no URI gets no link.
std::vector<DocumentLink> document_links(const Document& document,
                                         std::span<const std::pair<Include, base::Path>> resolved);
// Every file that the document's directives reach, directly or through others, in every spelling met.
std::set<base::Path> reachable_from(const Workspace& workspace, const Document& document);

// The entry of `path` holds `value`, or is gone when `value` is empty. Files mostly come in path order into a map
// that holds none after them, so the last entry is looked at first.
template <class Value>
void keep_or_drop_entry(std::map<base::Path, std::vector<Value>>& map, const base::Path& path,
                        std::vector<Value> value) {
  const bool after_all = map.empty() || map.rbegin()->first < path;
  if (value.empty()) {
    if (!after_all) map.erase(path);
  } else if (after_all) {
    map.emplace_hint(map.end(), path, std::move(value));
  } else {
    map.insert_or_assign(path, std::move(value));
  }
}

}  // namespace includes

using Exists = base::FunctionRef<bool(const base::Path&)>;

// Per project file: its directives, the files they resolve to, and those files as the index spells them.
class IncludeGraph {
 public:
  // An absolute name as it stands; a quoted one next to the including file first; then each include directory.
  static std::optional<base::Path> found_as_if(std::span<const base::Path> dirs,
                                               const std::optional<base::Path>& including,
                                               const includes::Include& include, Exists exists);
  std::optional<base::Path> found(const std::optional<base::Path>& including, const includes::Include& include) const;
  // The index's spelling of a target that the disk gave in another letter case, when exactly one file has it.
  base::Path as_the_index_spells_it(const base::Path& path) const;

  // Takes these directories and known files, and each file's directives with what they resolve to. The directives
  // are resolved on the pool when one is given; the graph is what one thread makes.
  void absorb_includes(std::vector<base::Path> dirs, std::span<const base::Path> known,
                       std::vector<std::pair<base::Path, std::vector<includes::Include>>> included,
                       base::Pool* pool = nullptr);
  void relearn(std::span<const base::Path> known);
  // Adds one file to the known ones; true when it was new.
  bool learn(const base::Path& path);
  void respell();
  void respell_one(const base::Path& path);
  void rescan_found(const base::Path& path, std::vector<includes::Include> directives);
  void update_held(const base::Path& path, std::string_view text);
  void remove_file(const base::Path& path, std::span<const base::Path> known) {
    remove_files(std::span(&path, 1), known);
  }
  void remove_files(std::span<const base::Path> paths, std::span<const base::Path> known);
  // Resolves again the directives that could now find, or lose, a file of one of these names.
  void refresh_naming_all(std::span<const base::Path> paths);
  void refresh_naming(const base::Path& path) { refresh_naming_all(std::span(&path, 1)); }

  const std::vector<base::Path>& include_dirs() const { return include_dirs_; }
  const std::map<base::Path, std::vector<includes::Include>>& directives() const { return directives_; }
  const std::map<base::Path, std::vector<base::Path>>& targets() const { return found_; }
  const std::map<base::Path, std::vector<base::Path>>& respelled() const { return respelled_; }
  std::size_t known_count() const { return known_.size(); }

 private:
  // The files that the directives reach, in directive order: what `rescan_found` keeps of them.
  std::vector<base::Path> targets_of(const base::Path& path, std::span<const includes::Include> directives) const;
  void keep_found(const base::Path& path, std::vector<includes::Include> directives, std::vector<base::Path> targets);

  std::vector<base::Path> include_dirs_;
  std::map<base::Path, std::vector<includes::Include>> directives_;
  std::map<base::Path, std::vector<base::Path>> found_;
  std::map<base::Path, std::vector<base::Path>> respelled_;
  std::set<base::Path> known_;
  std::map<std::string, std::optional<base::Path>> lowered_;  // none when two known paths share the text
};

}  // namespace tarvex_server::state
