// Keeping the state in step with one file that changed between scans.
#pragma once

#include <cstdint>
#include <span>

#include "base/path.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {

enum class Update : std::uint8_t {
  NotTracked,  // neither a live file of the index nor an open document that could join it
  Unchanged,   // analysed again, with the digest that the index holds
  Changed,     // a new digest, a new file, or a file taken out because its text could not be had
};

// When the open documents, and the completion candidates of the names a change declares, see a change of the index:
// at once, or when the caller says (`refresh_overlays`, `refresh_owed_names`), which spares a run of buffers indexed
// one after another a refresh of every document for each of them, and lets an answer go before both.
enum class Overlays : std::uint8_t { Now, Later };

// Reads the file again (its buffer when open) and indexes it. A file on disk that is not open joins only by a scan.
Update update_one_file(Workspace& workspace, const base::Path& path);
// Indexes an open document's buffer in place of its file, which the index must already hold, so that what is typed
// reaches the findings of the other documents before it is saved. Nothing goes into the cache: the buffer is not
// what the disk holds, and saving or closing indexes the file again.
Update index_buffer(Workspace& workspace, const base::Path& path, Overlays overlays = Overlays::Now);
// `index_buffer` of each, with one update of the index and of the completion names for them all: Changed when any
// changed.
Update index_buffers(Workspace& workspace, std::span<const base::Path> paths, Overlays overlays = Overlays::Now);
// Resolves again what the open documents take from the index.
void refresh_overlays(Workspace& workspace);
// Reads the candidates of the names in `names_owed` again from the index.
void refresh_owed_names(Workspace& workspace);
// Takes the file out of the index, its words and its include directives. Never fails.
void remove_one(Workspace& workspace, const base::Path& path);
// The buffer under the URI stops standing in the index for its file, since it was closed or became large: the file
// goes back to what the disk, or another buffer of it, says, and one indexed only because it was open leaves.
Update hand_back(Workspace& workspace, std::string_view uri, const base::Path& path);
// Whether closing the document under the URI while a whole scan runs changes what that scan must index: the scan
// took the file from this buffer, another buffer holds it, it lies outside the scope, or the disk says otherwise.
bool closing_affects_running_scan(const Workspace& workspace, std::string_view uri);

}  // namespace tarvex_server::state
