// Renaming from the editor: what the caret names and whether a rename may start there, decided on the open
// document before any project file is read, and the fact records the index cache holds for unchanged files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/rename_sources.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_refactor/scope/scope.hpp"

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

// "select=12.3ms selected=4 fallback=false rungs{request=1 ...} indirect{...}"
std::string selection_line(const state::rename_trace::SelectionTrace& trace);

}  // namespace tarvex_server::features::rename
