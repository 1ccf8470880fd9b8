// Renaming from the editor: what the caret names and whether a rename may start there, decided on the open
// document before any project file is read, and the fact records the index cache holds for unchanged files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/rename_sources.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_refactor/trace.hpp"

namespace tarvex_server::features::rename {

// Reuses the cached record of a file whose text is exactly the one it was made from.
class Known final : public vlog_refactor::scope::KnownFacts {
 public:
  explicit Known(const state::Workspace& workspace) : workspace_(workspace) {}
  std::optional<vlog_semantic::workspace::FileFacts> facts_for(const base::Path& path, std::string_view text) override;

 private:
  const state::Workspace& workspace_;
};

// The name under the caret, its range in the document, and the text the editor proposes.
struct Prepared {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string placeholder;
};

// `offset` has been moved onto a name already. Refuses with the sentence the editor shows.
base::Result<Prepared> prepare(const state::Workspace& workspace, const state::Document& document,
                               std::uint32_t offset);

// The checks of a rename that read no project file: the new name, what the caret stands on, and that the index
// declares the unit around it once.
base::Result<void> preflight(const state::Workspace& workspace, const state::Document& document, std::uint32_t offset,
                             std::string_view new_name);

// Whether files other than the document can spell the name at `offset` for what it names there: a design unit, a
// package or what it declares, a port, or a name the document takes from elsewhere. A name declared inside a unit's
// body is none of theirs.
bool other_files_can_use(const state::Document& document, std::uint32_t offset);

// A rename of the name at `offset` of the open document, saved at `path` as the index spells it: the files that
// may spell the name are read, or every file when the model knows no name there, and the project's index tells of
// the files that spell it in a macro invocation but were not read. The edit is addressed on `sources`.
struct Renamed {
  base::Result<vlog_refactor::RefactorEdit> edit;
  std::vector<vlog_refactor::scope::Source> sources;
  state::rename_trace::SelectionTrace selection;
  vlog_refactor::trace::RenameTrace trace;
};
Renamed rename_at(const state::Workspace& workspace, const state::Document& document, const base::Path& path,
                  std::uint32_t offset, std::string_view new_name);

// "select=12.3ms selected=4 fallback=false rungs{request=1 ...} indirect{...}"
std::string selection_line(const state::rename_trace::SelectionTrace& trace);

}  // namespace tarvex_server::features::rename
