// The spellings of a name that no analysis resolves: in comments, strings, macro bodies and arguments, paths that
// start at a macro use, and files that do not lex. A refactoring leaves them as they are, so a program that wrote
// one tells its user where they remain.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/span.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::drive::mentions {

struct Spelling {
  std::uint32_t offset;
  std::string_view kind;  // "comment", "string", "define", "macro", "path" or "text"
};

struct Mention {
  std::string file;  // as the caller names it
  std::uint32_t line;
};

struct Mentions {
  std::vector<Mention> listed;  // at most 50, in rank order
  std::size_t total = 0;
};

// The ranges a caller already accounts for in one file.
struct Uses {
  base::Path path;
  std::vector<vlog_parser::TextRange> ranges;
};

// The name a program shows for a path, and a line index it already holds of exactly this text, if any.
using Naming = base::FunctionRef<std::string(const base::Path&)>;
using KnownLines = base::FunctionRef<const vlog_parser::LineIndex*(const base::Path&, std::string_view)>;

struct Search {
  std::span<const scope::Source> texts;
  std::string_view name;
  std::span<const Uses> uses;
  std::optional<std::span<const base::Path>> homes;  // files where a bare spelling counts; elsewhere only after a dot
  std::optional<std::string_view> qualifier;         // a line holding it is more telling
  base::Path declaring;
  std::span<const Warning> told;  // a line an unresolved-path warning names is not listed again
  std::optional<KnownLines> known_lines;
};

// Where the word first stands with no word character on either side; an escaped name (`\\a+b`) ends at any
// character.
std::optional<std::size_t> word_in(std::string_view text, std::string_view word);

std::vector<Spelling> spellings(std::string_view text, std::string_view name);
std::size_t shared_components(const base::Path& a, const base::Path& b);

// Ranked: lines among the uses first, then lines that hold the qualifier, then files nearer the declaring one; one
// mention a line. Ties go by the shown name and line, so the order is the caller's own.
Mentions find(const Search& search, Naming shown);

}  // namespace vlog_refactor::drive::mentions
