// Renamed, moved and deleted files: their paths, and the include directives that a rename would break, spelled
// anew so that each still reaches the same file.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/state/includes.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::state::file_ops {

struct FileRename {
  std::string old_uri;
  std::string new_uri;
};

// A rename of a file or a directory, both paths normalised.
struct RenamePair {
  base::Path from;
  base::Path to;
};

// What the server announces that it wants to hear of: files or folders whose path matches the glob.
struct Filter {
  std::string scheme = "file";
  std::string glob;
  bool folder = false;  // matches folders, else files

  friend bool operator==(const Filter&, const Filter&) = default;
};

inline Filter filter(std::string glob, bool folder) { return {.glob = std::move(glob), .folder = folder}; }

// The normalised path of a `file` URI; none for any other text.
std::optional<base::Path> path_of(std::string_view uri);
// In the given order, skipping what names no file.
std::vector<base::Path> deleted(std::span<const std::string> uris);
// The old and then the new path of each rename, skipping what names no file.
std::vector<base::Path> renamed(std::span<const FileRename> renames);

// Where `path` ends up when `from` becomes `to`.
std::optional<base::Path> mapped(const base::Path& from, const base::Path& to, const base::Path& path);

// A path below a base as an include name, with `/` between its parts; none when it is no UTF-8 or empty.
std::optional<std::string> spelling_of(const base::Path& relative);
// The names that could reach `target` from a file at `place`: below its directory or an include directory, fewest
// `/` first; then, for a quoted directive, one relative to the file's directory.
std::vector<std::string> candidate_spellings(const IncludeGraph& graph, const includes::Include& include,
                                             const base::Path& target, const base::Path& place);

// Whether the directive, read from `including`, reaches `target` once the renames are done.
bool resolves_to(const IncludeGraph& graph, const base::Path& including, const includes::Include& include,
                 const base::Path& target, std::span<const RenamePair> pairs);

struct TextEdit {
  vlog_parser::Utf16Position start, end;
  std::string new_text;

  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct RenameEdits {
  std::map<std::string, std::vector<TextEdit>> changes;  // by document URI; empty when nothing is to change
  std::vector<std::string> warnings;
};

// The directives to spell anew before the editor renames the files.
RenameEdits will_rename(const Workspace& workspace, std::span<const FileRename> renames);

}  // namespace tarvex_server::state::file_ops
