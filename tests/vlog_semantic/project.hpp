// A few files of a project, analysed and indexed, and what their names resolve to across files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace project {

struct File {
  std::string path;
  std::string text;
};

class Project {
 public:
  explicit Project(std::vector<File> files);

  const vlog_semantic::workspace::WorkspaceIndex& index() const { return index_; }
  const vlog_semantic::workspace::FileFacts& facts(std::string_view path) const;
  const vlog_semantic::Semantics& model(std::string_view path) const;

  // Where the nth occurrence (from 1) of the word in that file leads: `a.sv:task`, one entry per definition and
  // separated by blanks; `here:KIND` for a symbol of the file itself; `nothing`, or `none` without a reference.
  std::string target(std::string_view path, std::string_view word, int nth = 1) const;

 private:
  std::map<std::string, vlog_semantic::workspace::AnalyzedFacts, std::less<>> files_;
  std::map<std::string, std::string, std::less<>> texts_;
  vlog_semantic::workspace::WorkspaceIndex index_;
};

// Everything that an index answers, with files named by their paths, so that two indexes with different FileIds can
// be compared.
std::string answers(const vlog_semantic::workspace::WorkspaceIndex& index);
// The same without the references, which an index made only for lookups does not resolve.
std::string lookups(const vlog_semantic::workspace::WorkspaceIndex& index);
// The lookups through the queries alone, asked for every key of the other index's tables; so a layered index is read.
std::string queried(const vlog_semantic::workspace::WorkspaceIndex& index,
                    const vlog_semantic::workspace::WorkspaceIndex& keys);

}  // namespace project
