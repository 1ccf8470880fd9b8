// Where a name is declared, and where it is used: in the document, in the other open buffers and, through the
// index's postings, in files that are not open.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_semantic/model.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::features {

using vlog_parser::TextRange;
using vlog_semantic::workspace::Def;

namespace hover {

// The name of a macro use: the identifier characters right after the backtick.
std::optional<std::string_view> macro_name(std::string_view token);
// The bytes from `start` to `end` are the name, as a whole word.
bool spells_exactly(std::string_view text, std::uint32_t start, std::uint32_t end, std::string_view name);
// Of several defines of one macro, the one file that the document reaches through its includes, when there is
// exactly one such; otherwise all of them.
std::vector<vlog_semantic::workspace::IndexedDefine> narrowed_to_the_include_graph(
    const state::Workspace& workspace, const state::Document& document,
    std::vector<vlog_semantic::workspace::IndexedDefine> defines);

}  // namespace hover

namespace nav {

// A byte range of one file.
struct Hit {
  base::Path path;
  TextRange range;
};

// The declaring file of a target that is not open, as read for one request.
struct DeclaringFile {
  base::Path path;
  std::string text;
};

// The token whose range holds the offset, when it is a macro use.
const vlog_parser::Token* macro_use_at(const state::Document& document, std::uint32_t offset);

// The file that an include names, a macro's definition, or the declaration of the name at the offset, which the
// caller has moved onto a name with `caret::symbol_offset`.
std::vector<Location> definition(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset);
// The name of an indexed definition: from the buffer when its file is open, else from the positions stored with
// it, without reading the file.
std::optional<Location> indexed_location(const state::Workspace& workspace, const Def& def);
// The file URI of the document's path; the URI itself for a document without path or one not open.
std::string path_to_uri_or_self(const state::Workspace& workspace, std::string_view uri);
// The symbol's references in its own file, with its declared name when asked: sorted, none empty, none twice.
std::vector<TextRange> occurrences(const vlog_semantic::Semantics& semantics,
                                   std::optional<vlog_semantic::SymbolId> symbol, bool include_declaration);
// The index entry of a symbol that the given indexed file declares.
std::optional<Def> indexed_def_in_file(const state::Workspace& workspace, const vlog_semantic::Semantics& semantics,
                                       vlog_semantic::SymbolId symbol, vlog_semantic::workspace::FileId file);
// Whether other files reach the definition only through hierarchical paths.
bool hierarchical_only(const vlog_semantic::workspace::WorkspaceIndex& index, const Def& definition,
                       std::string_view name);
// Whether the document resolved the reference to exactly the wanted definitions, in order; an unresolved
// reference matches an empty list.
bool has_target(const state::Document& document, vlog_semantic::ReferenceId reference, std::span<const Def> wanted);
// The document's own references of that name to a target in another file, in text order.
std::vector<TextRange> external_occurrences(const state::Document& document, std::string_view name,
                                            std::span<const Def> wanted);
// The document's occurrences of the symbol at the offset, declaration included, or of the other file's
// declaration that the reference at the offset names; empty when the offset is on no name.
std::vector<TextRange> symbol_highlights(const state::Document& document, std::uint32_t offset);

// Sorted by path and range, duplicates and empty ranges dropped. Files that are not open are read (the declaring
// one from `declaring` when given), and there only ranges that still spell `name` are kept.
std::vector<Location> locations(const state::Workspace& workspace, std::vector<Hit> hits, std::string_view name,
                                const DeclaringFile* declaring = nullptr);

// Every use of the name at the offset across the project; only the document's own when the index cannot answer
// for all of them.
std::vector<Location> references(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset,
                                 bool include_declaration);

// A declaration that the name at a references request may mean.
struct Declared {
  base::Path path;
  std::uint32_t line = 0;  // of the name, from 1
};

// Why the references answer at the offset lists no uses in other files although the name may be used there: the
// index holds several declarations that its uses may mean, and it will not guess which.
struct Unlisted {
  std::string name;
  std::vector<Declared> declarations;  // in index order; one alone when the others are not units
};

// The reason, when `references` kept to the document for that cause; none when it answered for the project or the
// name cannot leave the file.
std::optional<Unlisted> unlisted_uses(const state::Workspace& workspace, std::string_view uri, std::uint32_t offset);

}  // namespace nav
}  // namespace tarvex_server::features
