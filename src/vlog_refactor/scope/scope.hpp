// The files a refactoring may read and edit, with the index built from all of them and each file's analysis made
// when first asked for. A refactoring never reads the disk; its caller hands it the project's texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/flat_map.hpp"
#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/refusal.hpp"
#include "vlog_refactor/rename/target.hpp"
#include "vlog_refactor/trace.hpp"
#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_refactor::scope {

using vlog_semantic::Semantics;
using vlog_semantic::workspace::ExternalResolutions;
using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::WorkspaceIndex;

// One project file as the caller holds it.
struct Source {
  base::Path path;
  std::string text;
};

// Digests the caller already holds. One that is returned must have been computed from exactly this text for
// exactly this path; the scope checks the path itself.
//
// A caller that keeps its digests in an index of its own may also hand over that index. When it holds exactly the
// scope's files, each indexed from the text the scope is given, the scope reads it in place: no digest is copied
// and no table is built, so the cost of a scope follows the files it analyses and not the project.
class KnownFacts {
 public:
  virtual std::optional<FileFacts> facts_for(const base::Path& path, std::string_view text) = 0;
  // It must stay unchanged while the scope lives.
  virtual const WorkspaceIndex* held_index() { return nullptr; }
  // Whether the held index's digest of the path was computed from exactly this text.
  virtual bool indexed_from(const base::Path& path, std::string_view text) {
    (void)path, (void)text;
    return false;
  }
  // A model the caller already made of exactly this text, which spares the scope an analysis of its own. A scope
  // asks while it lives, so a caller that answers must outlive it.
  virtual std::optional<Semantics> model_for(const base::Path& path, std::string_view text) {
    (void)path, (void)text;
    return std::nullopt;
  }
  // The digest of a text as an edit would leave the file, made to check the edit: a caller that writes exactly
  // that text may keep it instead of analysing the file again.
  virtual void digested_after(const FileFacts& facts, std::string_view text) { (void)facts, (void)text; }

 protected:
  ~KnownFacts() = default;
};

struct Analysis {
  Semantics semantics;
  ExternalResolutions external;
};

// The file name alone, or "?" when there is none or it is not UTF-8.
std::string display(const base::Path& path);

// How many scope files carry each file name, so that messages can name a file by its name when that is unique.
// It keeps views into the paths it counts, which must outlive it.
class BaseNames {
 public:
  void count(const base::Path& path);
  // The file name, or the whole path when another scope file has the same file name.
  std::string name(const base::Path& path) const;

 private:
  base::FlatMap<std::string_view, std::uint32_t> counts_;
};

// The modules and interfaces the index knows by the name, in its order.
std::vector<vlog_semantic::workspace::Def> instantiable_named(const WorkspaceIndex& index, std::string_view name);

// The files that hold the definitions, each named once by `name`, in the definitions' order; a definition whose file
// has left the index names none.
std::vector<std::string> declaring_files(const WorkspaceIndex& index, vlog_semantic::workspace::Defs defs,
                                         base::FunctionRef<std::string(const base::Path&)> name);

// A view of one scope file into the caller's sources.
struct File {
  const base::Path* path = nullptr;
  std::string_view text;
};

// A file's tree with the diagnostics of its tolerant parse.
struct Tree {
  const vlog_parser::ast::SourceFile* file = nullptr;
  std::span<const vlog_parser::ParseDiagnostic> diagnostics;
};

// What a caller that has already parsed and analysed the lead file lends the scope, so that the file is neither
// lexed, parsed nor analysed again. All come from exactly the lead's text and stay alive while the scope lives.
struct Lent {
  Tree tree;
  const Semantics* semantics = nullptr;
  const vlog_parser::TokenList* tokens = nullptr;  // none for a text that does not lex
};

// Why a file is taken while a scope is assembled.
enum class Role : std::uint8_t { Lead, Kept, Other };

// Returns the words whose presence in another file makes it worth analysing; it may read the lead file's model.
using Words = std::function<std::vector<std::string>(const Semantics* lead)>;

// The name a program shows for a file of the scope, which the warnings and refusals of a refactoring then use.
using Naming = std::function<std::string(const base::Path&)>;

class Scope {
 public:
  // Every file only for the index; timings are dropped. Without a naming, files are named as `BaseNames` does.
  static Scope build(std::span<const Source> sources, KnownFacts* known = nullptr, Naming naming = {});
  static Scope assemble(std::span<const Source> sources, const base::Path& lead, KnownFacts* known,
                        trace::IndexGroup& stage, const Words& words, const Lent* lent = nullptr, Naming naming = {});

  Scope(Scope&&) = default;
  Scope& operator=(Scope&&) = default;

  std::size_t size() const { return files_.size(); }
  const File& file(std::size_t position) const { return files_[position]; }
  std::span<const File> files() const { return files_; }
  const base::Path& path(std::size_t position) const { return *files_[position].path; }
  std::string_view text(std::size_t position) const { return files_[position].text; }
  const WorkspaceIndex& index() const { return *index_; }
  KnownFacts* known() const { return known_; }
  // Whether the index is the caller's own, read in place.
  bool borrows_index() const { return !owned_; }
  std::optional<FileId> file_id(std::size_t position) const { return file_ids_[position]; }
  // The name messages give a scope file, or a file that the refactoring creates beside them.
  std::string name(const base::Path& path) const;
  // The message name of a file position; "?" past the end.
  std::string name_of(std::size_t position) const;
  // The message names of the files that hold the definitions, as `scope::declaring_files` gives them.
  std::vector<std::string> declaring_files(vlog_semantic::workspace::Defs defs) const;

  // None only for a position that is not a scope file. The result keeps its address while more are made.
  Analysis* analysis(std::size_t position);
  // The file's tree, parsed when first asked for, or the lent one; its address stays while more are parsed.
  Tree tree(std::size_t position) const;
  // Already made, without making it.
  const Analysis* cached_analysis(std::size_t position) const;
  // False only when the file cannot spell any of the words as a name: its digest lists the words of its code and
  // directives, so a word that stands only in comments and strings, or not at all, is never searched for in its
  // text. A file without a digest, or with escaped names, may spell any word.
  bool may_spell(std::size_t position, std::span<const std::string_view> words) const;
  // The tokens of a file the scope has analysed, or is keeping a model of, or the lent ones; none for any other file
  // and for a text that does not lex.
  const vlog_parser::TokenList* tokens(std::size_t position) const;
  std::optional<std::size_t> index_of(const base::Path& path) const;
  // The scope file of a live indexed file.
  std::optional<std::size_t> position_of(FileId file) const;

  // The declaration that the name at the offset means.
  base::Result<rename::Target, Refusal> locate(const base::Path& path, std::uint32_t offset);
  base::Result<rename::Target, Refusal> declaration(std::size_t file, vlog_semantic::SymbolId symbol,
                                                    vlog_parser::TextRange at);

 private:
  Scope() = default;

  std::vector<File> files_;
  std::unique_ptr<const WorkspaceIndex> owned_;  // none when the index is the caller's
  const WorkspaceIndex* index_ = nullptr;
  std::vector<std::optional<FileId>> file_ids_;
  std::vector<std::unique_ptr<Analysis>> analyses_;
  std::vector<std::optional<Semantics>> kept_;
  KnownFacts* known_ = nullptr;
  mutable std::vector<std::unique_ptr<vlog_parser::TolerantParse>> parses_;  // a memo
  std::optional<std::size_t> lent_position_;
  Tree lent_tree_;
  const vlog_parser::TokenList* lent_tokens_ = nullptr;
  std::vector<std::optional<vlog_parser::TokenList>> tokens_;  // never resized after assembly
  BaseNames base_names_;
  Naming naming_;  // none for names as `BaseNames` gives them
};

}  // namespace vlog_refactor::scope
