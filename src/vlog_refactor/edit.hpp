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
#include "base/result.hpp"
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

// Something a refactoring left for its user to look at. It never stops the refactoring; each kind names one sort of
// leftover, and `file` and `lines` say where it is when the sentence names one place, so that a caller can list or
// filter the places without reading the sentence.
struct Warning {
  enum class Kind : std::uint8_t {
    MacroDefined,    // the name is also a macro's (defined or undefined)
    MacroBody,       // spelled in a macro's body or defaults
    MacroArgument,   // spelled in the arguments of a macro invocation
    MacroNotRead,    // spelled in a macro invocation of a file the refactoring did not read
    Assertion,       // spelled in an assertion kept as text
    Unresolved,      // a qualified name nothing in the project answers
    UnresolvedPath,  // a hierarchical path that resolves to no declaration
    SiblingArm,      // also declared in another generate arm of the same label
    Included,        // spelled in an included or including file
    Unread,          // spelled in text a tolerant parse could not read
    Unattributed,    // an occurrence the model records no reference for
    Connection,      // a connection the rename wrote anew
    Ports,           // a note of a port refactoring
    Extract,         // a note of extracting a module
    Inline,          // a note of inlining an instance
    Imports,         // a note of organizing imports
  };
  Kind kind = Kind::Unattributed;
  base::Path file;                   // the file the sentence names; empty when it names none or several
  std::vector<std::uint32_t> lines;  // from 1, ascending; empty when the sentence names no line of `file`
  std::string sentence;

  friend bool operator==(const Warning&, const Warning&) = default;
};

// Notes of a refactoring that are sentences only, all of one kind.
std::vector<Warning> notes(Warning::Kind kind, std::vector<std::string> sentences);

// What a refactoring hands back when it does not refuse.
struct RefactorEdit {
  std::vector<FileEdits> edits;       // ascending by path
  std::vector<Warning> warnings;      // in the order they are shown
  std::vector<base::Path> new_files;  // to be created empty before any edit is applied
};

// The edited text. An edit that leaves the text or starts before the end of the one before it is skipped, and a
// stretch that would be cut inside a character is left out; whoever needs certainty verifies the result.
std::string apply(std::string_view text, std::span<const TextEdit> edits);

// The edited text for a caller that writes it, or why the edits do not fit the text: two of them overlap, one ends
// before its start or past the end, or one splits a character. The edits may come in any order: they apply by
// start, then end, and those over one range in the order given.
base::Result<std::string> apply_checked(std::string_view text, std::span<const TextEdit> edits);

// Sorted edits with each insertion joined to the edits after it at the same offset, in their order. The protocol
// keeps insertions at one offset in the order given, but a client that applies edits from the last to the first
// writes them in reverse; one edit a place reads alike to every client.
std::vector<TextEdit> joined_at_offsets(std::vector<TextEdit> edits);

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

// Where each edit's new text lies in the edited text, in the order the edits apply (as `apply_checked` takes them).
// Meaningful for edits that fit.
std::vector<TextRange> written_ranges(std::span<const TextEdit> edits);

}  // namespace vlog_refactor
