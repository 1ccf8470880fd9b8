// What the tools read of the project's files at the moment of a call, rather than what the index last saw.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_project/set_aside.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools::source {

// The current text of every indexed file, read once for a call, with the files that could not be taken.
struct WholeSet {
  // What the refactoring engine takes as the project's texts.
  using Text = vlog_refactor::scope::Source;
  using SetAside = tarvex_project::SetAside;

  std::vector<Text> texts;          // in path order
  std::vector<SetAside> set_aside;  // too large, unreadable at the last walk, then unreadable now

  // `extra` is read even when the index does not list it.
  static WholeSet read(const project::Project& project, const std::optional<base::Path>& extra = std::nullopt);
  static std::optional<std::string> warning(std::span<const SetAside> set_aside, const project::Project& project);
};

// How the refactoring engine's warnings and refusals name the project's files: as every answer names them.
vlog_refactor::scope::Naming naming(const project::Project& project);

struct Text {
  std::string text;
  vlog_parser::LineIndex line_index;

  // The 1-based line of an offset, clamped to the text.
  std::uint32_t line_of(std::uint32_t offset) const;
};

// File texts read at most once per piece of work; an unreadable file stays unreadable for its life.
class Texts {
 public:
  const Text* get(const base::Path& path);

 private:
  std::map<base::Path, std::optional<Text>> entries_;
};

struct Site {
  std::string file;  // root-relative
  std::uint32_t line;
};

// The file and line of `offset`, when the range still spells `spelling` in the file's current text.
std::optional<Site> checked_site(std::span<const base::Path> roots, Texts& texts, const base::Path& path,
                                 std::uint32_t start, std::uint32_t end, std::uint32_t offset,
                                 std::string_view spelling);

}  // namespace tarvex_mcp::tools::source
