// The files a tool's path argument selects: one file, the indexed files below a directory, or those matching a
// pattern, written relative to a root or as an absolute path inside one.
#pragma once

#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/source.hpp"

namespace tarvex_mcp::tools::selection {

struct Selected {
  std::vector<base::Path> paths;  // in path order
  bool single = false;            // a file named on its own, listed by the project or not
  // Files the text covers that were never indexed: over 1 MiB, or unreadable at the last walk.
  std::vector<source::WholeSet::SetAside> never_indexed;
};

// An empty text selects every indexed file. When nothing is indexed under another text and the roots were not walked
// during this call, they are walked and the choice is made again; still nothing is refused with "no indexed file
// matches
// `{text}`" and `refusal_end` after it.
base::Result<Selected> select(project::Project& project, std::string_view text, std::string_view refusal_end);

}  // namespace tarvex_mcp::tools::selection
