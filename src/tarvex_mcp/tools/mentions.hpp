// The spellings of a name that no analysis resolves: in comments, strings, macro bodies and arguments, paths that
// start at a macro use, and files that do not lex. A rename leaves them as they are, so the agent hears of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "vlog_parser/span.hpp"

namespace tarvex_mcp::tools::mentions {

struct Spelling {
  std::uint32_t offset;
  std::string_view kind;  // "comment", "string", "define", "macro", "path" or "text"
};

struct Mention {
  std::string file;  // root-relative
  std::uint32_t line;
};

struct Mentions {
  std::vector<Mention> listed;  // at most 50, in rank order
  std::size_t total = 0;

  std::vector<std::string> block() const;
};

// The ranges a caller already accounts for in one file.
struct Uses {
  base::Path path;
  std::vector<vlog_parser::TextRange> ranges;
};

struct Search {
  std::span<const source::WholeSet::Text> texts;
  std::string_view name;
  std::span<const Uses> uses;
  std::optional<std::span<const base::Path>> homes;  // files where a bare spelling counts; elsewhere only after a dot
  std::optional<std::string_view> qualifier;         // a line holding it is more telling
  base::Path declaring;
  std::span<const std::pair<std::string, std::uint32_t>> reported;  // (file, line) told in another way
  const project::CallFacts* made = nullptr;                         // analyses of the texts already made
};

std::vector<Spelling> spellings(std::string_view text, std::string_view name);
std::size_t shared_components(const base::Path& a, const base::Path& b);
Mentions find(std::span<const base::Path> roots, const Search& search);

}  // namespace tarvex_mcp::tools::mentions
