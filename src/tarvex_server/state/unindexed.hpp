// The workspace's files that the folder scope leaves out of the index, searched for a name as text: a rename of a
// name other files can use must not stop at the edge of the folders around the open documents.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "tarvex_project/set_aside.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state {

struct Unindexed {
  std::vector<base::Path> spellers;  // in path order
  std::uint64_t searched = 0;        // files read
  double search_ms = 0;
};

// Of the files a walk of every root would index, those the index lacks that spell `word` as a word. Only the folder
// scope leaves such files out: with a filelist, the workspace scope or no root there is nothing to search.
Unindexed unindexed_spellers(const Workspace& workspace, std::string_view word);

// The files of the project that the index leaves out for being larger than `index.maxFileSize`, in path order:
// those of the filelist or the scope's walk, and in the folder scope those of a walk of every root too. A file that
// an open document stands for is none of them.
std::vector<tarvex_project::SetAside> left_out_for_size(const Workspace& workspace);

}  // namespace tarvex_server::state
