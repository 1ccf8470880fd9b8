// The digest of one file: all that the index knows of it, and all that the caches store.
//
// It owns its texts and keeps nothing of the file's text, tokens or tree. The ranges of a digest that was read
// from a cache are checked against no text: test them before slicing.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/path.hpp"
#include "base/table.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/inclusions.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/lookup.hpp"

namespace vlog_semantic::workspace {

// A name range and a whole range as editors count, so that showing them needs no second read of the file.
struct EditorPositions {
  vlog_parser::Utf16Position name_start, name_end, start, end;

  friend bool operator==(const EditorPositions&, const EditorPositions&) = default;
};

// A position as an editor counts it in a file read from disk: editors drop a leading byte order mark, so it takes no
// column of the first line.
vlog_parser::Utf16Position editor_position(const vlog_parser::LineIndex& lines, std::string_view text,
                                           std::uint32_t offset);

struct DeclLines {
  std::uint32_t line = 0;                    // of the name, 1-based
  std::optional<std::uint32_t> second_line;  // of the start of the second range
  std::optional<EditorPositions> positions;  // only units have them

  friend bool operator==(const DeclLines&, const DeclLines&) = default;
};

// A `Symbol` that other files can name.
struct Decl {
  std::string name;
  TextRange name_range;
  TextRange range;
  SymbolKind kind = SymbolKind::Var;
  std::optional<TextRange> second_range;
  DeclLines lines;
  std::string type_name;      // the owner key of its own members, or empty
  bool hierarchical = false;  // only a hierarchical path such as `u1.sig` reaches it
  // A module or interface whose tree may not show all its ports or overridable parameters: directives, macros or
  // text that was not parsed stand in its header, or in a body whose parameters can be overridden.
  bool interface_unknown = false;

  friend bool operator==(const Decl&, const Decl&) = default;
};

struct MemberFact {
  // The bare name of a unit, typedef, class or covergroup, then the blocks or struct members that lead to it: `m.g`.
  std::string owner;
  Decl decl;

  friend bool operator==(const MemberFact&, const MemberFact&) = default;
};

struct DeclSite {
  std::string name;
  TextRange name_range;
  TextRange range;

  friend bool operator==(const DeclSite&, const DeclSite&) = default;
};

struct InstanceOccurrence : DeclSite {
  EditorPositions positions;

  friend bool operator==(const InstanceOccurrence&, const InstanceOccurrence&) = default;
};

// An instantiation or a `bind` inside a design unit.
struct SiteFact {
  DeclSite unit;         // the one whose body holds it
  TextRange type_range;  // of the instantiated module's name
  std::vector<InstanceOccurrence> instances;

  friend bool operator==(const SiteFact&, const SiteFact&) = default;
};

struct InstantiationFact {
  std::string module;  // as written
  SiteFact site;

  friend bool operator==(const InstantiationFact&, const InstantiationFact&) = default;
};

struct InheritanceFact {
  std::string base;  // as written
  DeclSite derived;

  friend bool operator==(const InheritanceFact&, const InheritanceFact&) = default;
};

// `export source::name;`
struct Reexport {
  std::string source;
  std::string name;  // "*" for all that `source` exports

  bool is_wildcard() const { return name == "*"; }
  bool admits(std::string_view wanted) const { return is_wildcard() || name == wanted; }

  friend bool operator==(const Reexport&, const Reexport&) = default;
};

struct ReexportFact {
  std::string package;  // the one that exports
  Reexport reexport;

  friend bool operator==(const ReexportFact&, const ReexportFact&) = default;
};

// A reference to a unit or an ordinary member of the same file.
struct LocalReference {
  TextRange target;  // the declaration's name range
  TextRange range;

  friend bool operator==(const LocalReference&, const LocalReference&) = default;
};

// A reference that another file may answer.
struct ExternalReference {
  LookupId lookup{};
  TextRange range;

  friend bool operator==(const ExternalReference&, const ExternalReference&) = default;
};

using ReferenceFact = std::variant<LocalReference, ExternalReference>;

// The summaries of a digest are views into it.

struct DeclaredNames {
  std::set<std::string_view> symbols;  // of the units and ordinary members
  std::set<std::string_view> macros;
};

struct SymbolView {
  std::string_view name;
  std::optional<std::string_view> owner;  // absent for a unit
  SymbolKind kind = SymbolKind::Var;

  friend bool operator==(const SymbolView&, const SymbolView&) = default;
};

// Lists are in source order unless they say otherwise. Replacing a digest by an equal one changes nothing in an index.
struct FileFacts {
  base::Path path;
  std::vector<vlog_parser::Define> defines;  // every `define` and `undef`
  std::vector<Decl> units;                   // the modules, interfaces, packages, typedefs and classes at file level
  std::vector<MemberFact> members;           // each directly followed by its own
  std::vector<InstantiationFact> instantiations;
  std::vector<InheritanceFact> inheritance;
  std::vector<ReexportFact> reexports;
  std::vector<ReferenceFact> references;
  base::Table<LookupId, Lookup> lookups;  // of the external references, as a LookupSet orders them
  std::vector<std::string> words;         // ascending, without repeats
  std::vector<std::string> macro_words;   // those of `words` that stand in directives, attributes and macro uses
  inclusions::Inclusions inclusions;

  // The digest of a file that is already parsed and analysed. `tokens` is empty when its text does not lex.
  static FileFacts from_analysis(base::Path path, const vlog_parser::TokenList& tokens,
                                 const vlog_parser::ast::SourceFile& file, const Semantics& model);

  DeclaredNames declared_names() const;
  // The units and ordinary members, by name, owner and place. It stays the same when declarations merely move.
  std::vector<SymbolView> symbol_view() const;
  // Whether the symbol views are equal, and the macros have the same names and parameters.
  bool declares_the_same(const FileFacts& other) const;

  friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

struct AnalyzedFacts {
  FileFacts facts;
  Semantics model;
};

// Never fails: a text that does not lex has no facts, and one that parses in part has those of that part.
AnalyzedFacts analyzed_facts(base::Path path, std::string_view text);
// The same from the text's tokens, for a caller that has lexed it already.
AnalyzedFacts analyzed_facts(base::Path path, const vlog_parser::TokenList& tokens);

}  // namespace vlog_semantic::workspace
