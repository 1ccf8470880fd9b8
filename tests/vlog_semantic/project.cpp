#include "tests/vlog_semantic/project.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "tests/vlog_semantic/cases.hpp"
#include "vlog_parser/lexer.hpp"

namespace project {
namespace {

using namespace vlog_semantic;
using namespace vlog_semantic::workspace;

std::vector<FileFacts> digests(const std::map<std::string, AnalyzedFacts, std::less<>>& files) {
  std::vector<FileFacts> records;
  for (const auto& [path, analysed] : files) records.push_back(analysed.facts);
  return records;
}

class Answers {
 public:
  Answers(const WorkspaceIndex& index, bool with_references) : index_(index), with_references_(with_references) {}

  std::string all() && {
    for (const FileId file : index_.live_files()) line("file {}", path(file));
    const NameTables& tables = index_.tables();
    for (const auto& [name, defs] : tables.units) {
      line("unit {}: {}", name, defs_of(defs));
      line("exports {}: {}", name, exports(name));
      line("member {}: {}", name, index_.member(name, name).size());
      for (const Def& def : defs) references(def);
    }
    for (const auto& [owner, members] : tables.members) {
      for (const auto& [name, defs] : members) {
        line("member {}.{}: {}", owner, name, defs_of(defs));
        for (const Def& def : defs) references(def);
      }
    }
    for (const auto& [owner, members] : tables.hier_members) {
      for (const auto& [name, defs] : members) line("hierarchical {}.{}: {}", owner, name, defs_of(defs));
    }
    for (const auto& [module, edges] : tables.instantiations) {
      for (const InstantiationEdge& edge : edges)
        line("instance of {} in {} {}", module, path(edge.file), edge.unit.name);
    }
    for (const auto& [base, edges] : tables.inheritance) {
      for (const InheritanceEdge& edge : edges) line("extends {}: {} {}", base, path(edge.file), edge.name);
    }
    for (const auto& [name, entries] : tables.bases) {
      for (const NameEntry& entry : entries) line("base of {}: {} {}", name, path(entry.file), entry.name);
    }
    for (const auto& [name, entries] : tables.reexports) {
      for (const auto& entry : entries)
        line("reexport {}: {} {}::{}", name, path(entry.file), entry.source, entry.name);
    }
    return std::move(*this).defines_symbols_and_lookups(tables);
  }

  // Every list through the queries, for the keys of another index's tables.
  std::string queried(const WorkspaceIndex& keys) && {
    for (const FileId file : index_.live_files()) line("file {}", path(file));
    const NameTables& tables = keys.tables();
    for (const auto& [name, unused] : tables.units) {
      line("unit {}: {}", name, defs_of(index_.units(name)));
      line("exports {}: {}", name, exports(name));
    }
    const auto members = [&](std::string_view kind, std::string_view owner, const NameTable<Def>& table) {
      for (const auto& [name, defs] : table) line("{} {}.{}: {}", kind, owner, name, defs_of(defs));
    };
    for (const auto& [owner, unused] : tables.members) members("member", owner, index_.members_of(owner));
    for (const auto& [owner, unused] : tables.hier_members)
      members("hierarchical", owner, index_.hier_members_of(owner));
    for (const auto& [name, unused] : tables.owners) {
      for (const WorkspaceSymbol& symbol : index_.symbols_named({name})) {
        line("named {} in {}: {}", name, symbol.container.value_or("-"), path(symbol.def->file));
      }
      for (const WorkspaceSymbol& symbol : index_.hierarchical_declarations(name)) {
        line("hierarchical {} in {}: {}", name, symbol.container.value_or("-"), path(symbol.def->file));
      }
    }
    for (const auto& [module, unused] : tables.instantiations) {
      for (const InstantiationEdge& edge : index_.instantiations(module))
        line("instance of {} in {} {}", module, path(edge.file), edge.unit.name);
    }
    for (const auto& [name, unused] : tables.bases) {
      for (const NameEntry& entry : index_.bases_of(name))
        line("base of {}: {} {}", name, path(entry.file), entry.name);
    }
    for (const auto& [name, unused] : tables.reexports) {
      for (const auto& entry : index_.reexports_of(name))
        line("reexport {}: {} {}::{}", name, path(entry.file), entry.source, entry.name);
    }
    for (const NamedDef& unit : index_.instantiable_units()) line("instantiable {}", unit.name);
    return std::move(*this).defines_symbols_and_lookups(tables);
  }

  // The defines, the workspace symbols and every lookup's answer, for the keys of `tables`; then the whole text.
  std::string defines_symbols_and_lookups(const NameTables& tables) && {
    for (const auto& [name, unused] : tables.defines) line("define {}: {}", name, index_.find_define(name).size());
    for (const WorkspaceSymbol& symbol : index_.workspace_symbols("")) {
      line("symbol {} {} {}", symbol.name, symbol.container.value_or("-"), path(symbol.def->file));
    }
    for (const FileId file : index_.live_files()) {
      const FileFacts& facts = *index_.facts_of(file);
      for (const Lookup& lookup : facts.lookups) {
        line("lookup {} {} {}: {}", path(file), lookup.name, fmt::join(lookup.candidates, ","),
             defs_of(resolve_fact(index_, lookup)));
      }
    }
    return std::move(text_);
  }

 private:
  template <class... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) {
    text_ += fmt::format(format, std::forward<Args>(args)...);
    text_ += '\n';
  }

  std::string path(FileId file) const { return index_.facts_of(file)->path.bytes(); }

  std::string defs_of(Defs defs) const {
    std::vector<std::string> words;
    for (const Def& def : defs)
      words.push_back(fmt::format("{}@{}:{}", word_of(def.kind), path(def.file), def.name_range.start));
    return fmt::format("{}", fmt::join(words, " "));
  }

  std::string exports(std::string_view name) const {
    const imports::Exports answer = index_.exports(name);
    return fmt::format("{} {}", std::to_underlying(answer.kind), fmt::join(answer.names, ","));
  }

  void references(const Def& def) {
    if (!with_references_) return;
    std::vector<std::string> sites;
    for (const ReferenceSite& site : index_.references_to(def))
      sites.push_back(fmt::format("{}:{}", path(site.file), site.range.start));
    line("  references {}; ambiguous {}", fmt::join(sites, " "), index_.references_are_ambiguous(def));
  }

  const WorkspaceIndex& index_;
  bool with_references_ = true;
  std::string text_;
};

}  // namespace

Project::Project(std::vector<File> files) {
  for (File& file : files) {
    files_.emplace(file.path, analyzed_facts(base::Path(file.path), file.text));
    texts_.emplace(file.path, std::move(file.text));
  }
  index_ = WorkspaceIndex(digests(files_));
}

const FileFacts& Project::facts(std::string_view path) const { return files_.find(path)->second.facts; }

const Semantics& Project::model(std::string_view path) const { return files_.find(path)->second.model; }

std::string Project::target(std::string_view path, std::string_view word, int nth) const {
  const auto found = files_.find(path);
  if (found == files_.end()) return "no such file";
  const Semantics& model = found->second.model;
  const auto tokens = vlog_parser::tokenize(texts_.find(path)->second);
  const vlog_parser::Token* token = cases::occurrence(*tokens, word, nth);
  if (!token) return "no such occurrence";
  const Reference* reference = model.reference_at(token->start());
  if (!reference || reference->range.start != token->start()) return "none";
  const ExternalResolutions resolutions = resolve_external(model, index_);
  const std::optional<Definition> definition = resolutions.definition_of(model, token->start());
  if (!definition) return "nothing";
  if (const auto* symbol = std::get_if<const Symbol*>(&*definition))
    return fmt::format("here:{}", word_of((*symbol)->kind));
  std::vector<std::string> words;
  for (const Def& def : std::get<Defs>(*definition)) {
    words.push_back(fmt::format("{}:{}", index_.facts_of(def.file)->path.bytes(), word_of(def.kind)));
  }
  return fmt::format("{}", fmt::join(words, " "));
}

std::string answers(const WorkspaceIndex& index) { return Answers(index, true).all(); }

std::string lookups(const WorkspaceIndex& index) { return Answers(index, false).all(); }

std::string queried(const WorkspaceIndex& index, const WorkspaceIndex& keys) {
  return Answers(index, false).queried(keys);
}

}  // namespace project
