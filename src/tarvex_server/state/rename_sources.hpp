// The files a rename must see: chosen from the index alone, with the reason each was chosen.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_server/state/sources.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::state::rename_trace {

// Why a file was selected, in the order the selection tries them.
enum class Rung : std::uint8_t { Request, Declaration, Reference, Instantiation, Macro, Speller, Open };

inline constexpr std::size_t RungCount = 7;

// "request", "declaration", ...
std::string_view word_of(Rung rung);

struct SelectionTrace {
  std::vector<std::pair<Rung, std::uint64_t>> rungs;     // the files each rung added first, in the order they did
  std::vector<std::pair<Rung, std::uint64_t>> indirect;  // per rung, the files whose words hold neither name
  std::uint64_t selected = 0;
  double select_ms = 0;
  bool fallback = false;  // every project file, since the index could not vouch for a name's references
};

// The selection being built: each path under the first reason that selected it.
struct Wanted {
  SelectionTrace trace;
  std::map<base::Path, Rung> paths;
  Rung current = Rung::Request;

  void select(const base::Path& path);
};

}  // namespace tarvex_server::state::rename_trace

namespace tarvex_server::state {

struct RenameSources {
  std::vector<Source> sources;  // in path order
  rename_trace::SelectionTrace trace;
};

// For renaming `old_name` to `new_name` in `path`.
RenameSources rename_sources_traced(const Workspace& workspace, const base::Path& path, std::string_view old_name,
                                    std::string_view new_name);

}  // namespace tarvex_server::state
