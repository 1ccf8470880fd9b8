// A digest as one line of text, which is how the index caches store it.
//
// Fields are joined by tabs: the path, then the sections `W` (words), `MW` (macro words), `D` (defines), `U` (units),
// `M` (members), `I` (instantiations), `S` (inheritance), `RX` (re-exports), `L` (lookups) and `R` (references), each
// as its tag, a count and the fields of that many entries. The words come first, so that asking whether a file
// holds a word reads no further than them. A file asks the same lookup for many
// references, so each is written once and an external reference names it by its position in `L`. A unit ends with
// `x` when its interface is unknown, else `k`. Texts escape `\\`, `\t`, `\n` and `\r`.
//
// The line has no version of its own. Whoever changes it, or what the analysis puts into a digest, must raise the
// format number in the caches' header: a stored line is trusted as long as its file is unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_semantic::workspace {

// Without a line feed. A file whose path is not valid UTF-8 has no record.
std::optional<std::string> encode(const FileFacts& facts);

// The whole digest, or nothing when any part of the line is malformed.
std::optional<FileFacts> decode(std::string_view line);

// Whether the words of the record hold `word`, reading only the path and the words; none when those are malformed.
std::optional<bool> record_holds_word(std::string_view line, std::string_view word);

// Reads only the first field.
std::optional<base::Path> record_path(std::string_view line);

}  // namespace vlog_semantic::workspace
