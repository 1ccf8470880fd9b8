// Byte-range replacements in the texts a refactoring was given, and what they do to positions behind them.
//
// Nothing here touches a file: a refactoring plans its work as values and its caller writes it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "vlog_parser/span.hpp"

namespace vlog_refactor {

using vlog_parser::TextRange;

// An empty range inserts before the byte at its start. The edits of one file ascend by start and do not overlap,
// and their offsets refer to the text as it was given.
struct TextEdit {
  TextRange range;
  std::string new_text;

  friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

struct FileEdits {
  base::Path path;
  std::vector<TextEdit> edits;

  friend bool operator==(const FileEdits&, const FileEdits&) = default;
};

// Lines of one file that a refactoring left unchanged and told of in a warning, so that a caller that lists the
// places still to look at can leave them out.
struct LeftUnchanged {
  base::Path path;
  std::vector<std::uint32_t> lines;  // from 1, ascending

  friend bool operator==(const LeftUnchanged&, const LeftUnchanged&) = default;
};

// What a refactoring hands back when it does not refuse.
struct RefactorEdit {
  std::vector<FileEdits> edits;       // ascending by path
  std::vector<std::string> warnings;  // whole sentences
  std::vector<base::Path> new_files;  // to be created empty before any edit is applied
  // The hierarchical paths through a renamed name that resolve to no declaration, one warning for each file.
  std::vector<LeftUnchanged> unresolved_paths;
};

// The edited text. An edit that leaves the text or starts before the end of the one before it is skipped, and a
// stretch that would be cut inside a character is left out; whoever needs certainty verifies the result.
std::string apply(std::string_view text, std::span<const TextEdit> edits);

// "\r\n" for a text that holds a CR LF pair anywhere, else "\n": how lines written into it end.
std::string_view line_break(std::string_view text);

// The text with each of its lines ended by `eol` ("\n" or "\r\n"), for text written into a file that ends its
// lines that way.
std::string with_line_ends(std::string_view text, std::string_view eol);

// How one edit moves the text behind it.
struct Shift {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t new_len = 0;

  static std::vector<Shift> of(std::span<const TextEdit> edits);

  friend bool operator==(const Shift&, const Shift&) = default;
};

// Carries a range of the old text through one file's shifts: an edit ending at or before its start moves it, and
// an edit over exactly the range gives it the edit's length. Other overlaps are not meaningful and are ignored.
TextRange map_range(std::span<const Shift> shifts, TextRange range);

}  // namespace vlog_refactor
