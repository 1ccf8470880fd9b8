// How the buffers of open documents are told apart by their paths.
#pragma once

#include "base/path.hpp"

namespace tarvex_server::state::buffers {

// Two writings of a path that differ only in the case of ASCII letters. Such paths never name the same buffer,
// even on a file system that ignores case.
bool case_only_mismatch(const base::Path& a, const base::Path& b);

}  // namespace tarvex_server::state::buffers
