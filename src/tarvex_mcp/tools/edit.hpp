// The refactoring engines' edits written for an agent: checked, written all or nothing, and reported with what
// the agent should still look at. Also the tool `rename`.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_mcp/tools/answer.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_mcp::project {
class Project;
class CallFacts;
}  // namespace tarvex_mcp::project

namespace tarvex_mcp::tools::edit {

// What the tool tells the write about the name it changed, to find where that name is still spelled afterwards.
struct Telling {
  std::string_view name;  // the old, unqualified name
  base::Path file;        // declaring it
  std::optional<std::string> module;
  bool homes = false;  // a bare spelling counts only in the declaration's home files
};

struct Told {
  std::vector<std::string> lines;  // to go under the caller's first line
  std::size_t written = 0;         // files changed or created
};

// The project's texts for this call; refused when a file that could not be taken may spell one of the names.
base::Result<source::WholeSet> whole_set(const project::Project& project, const std::optional<base::Path>& file,
                                         std::span<const std::string_view> names);

// Where each file's replacement texts lie once all its edits are applied.
std::map<base::Path, std::vector<vlog_parser::TextRange>> written_ranges(const vlog_refactor::RefactorEdit& edit);

// With `call`, the digests its checks made of the written texts go to the project's index.
base::Result<Told> write_telling(project::Project& project, vlog_refactor::RefactorEdit edit,
                                 const source::WholeSet& set, const Telling& telling,
                                 const project::CallFacts* call = nullptr);

Answer rename(project::Project& project, const json::Json& arguments);

}  // namespace tarvex_mcp::tools::edit
