// The include graph of a scope's files, read as plain text, and the home of a file over it: the files it
// includes, and those that include it with everything they include.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::rename::home {

struct Graph {
  std::map<std::size_t, std::vector<std::size_t>> includes;     // a target once per directive that reaches it
  std::map<std::size_t, std::vector<std::size_t>> included_by;  // the same pairs reversed
  std::set<std::size_t> opaque;  // files with an include whose target cannot be read or matches no file

  static Graph of(std::span<const scope::File> files);
  // What `starts` reach over includes, not entering `exclude`; a start only when an edge reaches it.
  std::set<std::size_t> down(std::span<const std::size_t> starts, const std::set<std::size_t>& exclude) const;
};

struct Home {
  std::set<std::size_t> below;   // included by the file, transitively
  std::set<std::size_t> around;  // including it, transitively, and what those include
  std::set<std::size_t> all;     // the file, below, around and the extra files
  bool opaque = false;           // an include of the file, below or around cannot be resolved
};

Home home_with_graph(const Graph& graph, std::size_t file, std::span<const std::size_t> extra);

// The backquoted words of a text outside strings and comments, in order, repeats kept: directives count too.
std::vector<std::string_view> macro_names(std::string_view text);

}  // namespace vlog_refactor::rename::home
