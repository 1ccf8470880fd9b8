#include "tarvex_server/state/rename_sources.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <span>

#include "base/overloaded.hpp"
#include "base/text.hpp"
#include "tarvex_server/state/scan_trace.hpp"
#include "vlog_refactor/rename/words.hpp"
#include "vlog_semantic/workspace/members.hpp"

namespace tarvex_server::state {
namespace rename_trace {

std::string_view word_of(Rung rung) {
  switch (rung) {
    case Rung::Request:
      return "request";
    case Rung::Declaration:
      return "declaration";
    case Rung::Reference:
      return "reference";
    case Rung::Instantiation:
      return "instantiation";
    case Rung::Macro:
      return "macro";
    case Rung::Speller:
      return "speller";
    case Rung::Open:
      return "open";
  }
  return "";
}

void Wanted::select(const base::Path& path) {
  if (!paths.emplace(path, current).second) return;
  const auto counted = std::ranges::find(trace.rungs, current, &std::pair<Rung, std::uint64_t>::first);
  if (counted == trace.rungs.end()) {
    trace.rungs.emplace_back(current, 1);
  } else {
    ++counted->second;
  }
}

}  // namespace rename_trace

namespace {

using rename_trace::Rung;
using rename_trace::Wanted;
using vlog_semantic::workspace::Def;
using vlog_semantic::workspace::ExternalReference;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::Reach;

// The segments of `a::b::c`.
std::vector<std::string_view> segments_of(std::string_view text) {
  std::vector<std::string_view> segments;
  for (std::optional rest = text; rest;) segments.push_back(base::take_piece(rest, "::"));
  return segments;
}

// Whether the facts of a file hold anything by the name: a declaration, a lookup, an instantiation or a macro. A
// spelling in a macro use is told of from the index as a file the rename did not read.
bool records(const FileFacts& facts, std::string_view name) {
  if (std::ranges::binary_search(facts.macro_words, name)) return true;
  const auto named = [&](const auto& list, auto field) {
    return std::ranges::any_of(list, [&](const auto& entry) { return std::invoke(field, entry) == name; });
  };
  return named(facts.units, &vlog_semantic::workspace::Decl::name) ||
         std::ranges::any_of(facts.members, [&](const auto& member) { return member.decl.name == name; }) ||
         named(facts.lookups, &vlog_semantic::workspace::Lookup::name) ||
         named(facts.instantiations, &vlog_semantic::workspace::InstantiationFact::module) ||
         named(facts.defines, &vlog_parser::Define::name);
}

// Which files include which, by the file names the `include directives end with: a name stands for every file
// that has it.
class Includes {
 public:
  explicit Includes(std::span<const FileFacts* const> records) {
    for (const FileFacts* facts : records) {
      if (const std::optional<std::string_view> file_name = facts->path.file_name()) {
        named_[*file_name].push_back(facts);
      }
      for (const std::string& file_name : facts->inclusions.included) {
        std::vector<const FileFacts*>& list = includers_[file_name];
        if (list.empty() || list.back() != facts) list.push_back(facts);
      }
    }
  }

  bool empty() const { return includers_.empty(); }

  std::span<const FileFacts* const> includers_of(const FileFacts& facts) const {
    const std::optional<std::string_view> file_name = facts.path.file_name();
    const auto found = file_name ? includers_.find(*file_name) : includers_.end();
    if (found == includers_.end()) return {};
    return found->second;
  }

  std::vector<const FileFacts*> included_by(const FileFacts& facts) const {
    std::vector<const FileFacts*> included;
    for (const std::string& written : facts.inclusions.included) {
      const auto found = named_.find(written);
      if (found != named_.end()) std::ranges::copy(found->second, std::back_inserter(included));
    }
    return included;
  }

 private:
  std::map<std::string_view, std::vector<const FileFacts*>> named_;      // by the file name, in path order
  std::map<std::string_view, std::vector<const FileFacts*>> includers_;  // by the file name, in path order
};

class Selection {
 public:
  Selection(const Workspace& workspace, Wanted& wanted) : index_(workspace.index()), wanted_(wanted) {}

  void file(FileId file) {
    if (const base::Path* path = index_.path_of(file)) wanted_.select(*path);
  }

  // The declaring file, the files that refer to it, and the units on the hierarchical paths that reach it.
  void declaration(const Def& def) {
    wanted_.current = Rung::Declaration;
    file(def.file);
    declaring_.insert(def.file);
    wanted_.current = Rung::Reference;
    std::map<FileId, std::set<vlog_parser::TextRange>> referring;
    for (const auto& site : index_.references_to(def)) {
      file(site.file);
      referring[site.file].insert(site.range);
    }
    wanted_.current = Rung::Declaration;
    std::set<std::string, std::less<>> chain;
    for (const auto& [file, ranges] : referring) {
      const FileFacts* facts = index_.facts_of(file);
      if (!facts) continue;
      for (const auto& reference : facts->references) {
        const auto* external = std::get_if<ExternalReference>(&reference);
        if (!external || !ranges.contains(external->range)) continue;
        const auto& lookup = facts->lookups[external->lookup];
        if (!lookup.hierarchical) continue;
        for (const std::string& candidate : lookup.candidates) walk_chain(candidate, chain);
      }
    }
    for (const std::string& unit : chain) {
      for (const Def& found : index_.units(unit)) file(found.file);
    }
  }

  // Notes the units that a hierarchical path passes through.
  void walk_chain(std::string_view candidate, std::set<std::string, std::less<>>& chain) {
    const std::vector<std::string_view> segments = segments_of(candidate);
    if (segments.size() < 2) return;
    std::string unit(segments.front());
    chain.insert(unit);
    for (std::size_t at = 1; at + 1 < segments.size(); ++at) {
      const auto members = vlog_semantic::workspace::visible_member(index_, unit, segments[at], Reach::Hierarchical);
      if (members.size() != 1 || members.front().type_name.empty()) return;
      const std::string_view next = vlog_semantic::workspace::last_segment(members.front().type_name);
      if (index_.units(next).size() > 1) return;
      unit = std::string(next);
      chain.insert(unit);
    }
  }

  void instantiating(std::string_view module) {
    wanted_.current = Rung::Instantiation;
    for (const auto& edge : index_.instantiations(module)) file(edge.file);
  }

  void macros(std::string_view name) {
    wanted_.current = Rung::Macro;
    for (const FileFacts* facts : index_.live_records()) {
      const bool names = std::ranges::any_of(facts->defines, [&](const vlog_parser::Define& define) {
        return define.name == name || (define.kind == vlog_parser::DefineKind::Define &&
                                       vlog_refactor::rename::contains_word(define.body, name));
      });
      if (names) wanted_.select(facts->path);
    }
  }

  void spellers(std::string_view new_name) {
    wanted_.current = Rung::Speller;
    for (const FileFacts* facts : index_.live_records()) {
      const bool spells = std::ranges::any_of(facts->references, [&](const auto& reference) {
        const auto* external = std::get_if<ExternalReference>(&reference);
        if (!external) return false;
        const auto& lookup = facts->lookups[external->lookup];
        return lookup.name == new_name && !lookup.candidates.empty();
      });
      if (spells) wanted_.select(facts->path);
    }
  }

  // Every file that another includes and that spells the name, wherever it stands: the rename reads it on its own
  // and tells of the uses it leaves there. Where it stands among the files that include it, and among those that
  // include the declaring file, decides what the warning calls it, so those are read too, up to the files that no
  // file includes. They are not counted as a rung's.
  void included(std::string_view name) {
    const Includes& includes = this->includes();
    if (includes.empty()) return;
    const auto includers_of = [&](const FileFacts& facts) { return includes.includers_of(facts); };
    std::set<const FileFacts*> reached;
    const auto climb = [&](const FileFacts& start) {
      std::vector<const FileFacts*> stack{&start};
      while (!stack.empty()) {
        const FileFacts* facts = stack.back();
        stack.pop_back();
        if (!reached.insert(facts).second) continue;
        wanted_.paths.emplace(facts->path, Rung::Reference);
        std::ranges::copy(includers_of(*facts), std::back_inserter(stack));
      }
    };
    bool any = false;
    for (const FileFacts* facts : index_.live_records()) {
      if (!std::ranges::binary_search(facts->words, name)) continue;
      const auto others = includers_of(*facts);
      if (std::ranges::none_of(others, [&](const FileFacts* other) { return other != facts; })) continue;
      climb(*facts);
      any = true;
    }
    if (!any) return;
    for (const FileId file : declaring_) {
      if (const FileFacts* facts = index_.facts_of(file)) climb(*facts);
    }
  }

  // Every file that spells the name where its facts record nothing by that name, which is what a parse error
  // leaves: an instance whose `;` is missing runs on into the next and both are skipped. The rename reads it to tell
  // of the uses it leaves there, as the agent's rename, which reads every file, does. Not counted as a rung's.
  void unrecorded(std::string_view name) {
    for (const FileFacts* facts : index_.live_records()) {
      if (std::ranges::binary_search(facts->words, name) && !records(*facts, name)) {
        wanted_.paths.emplace(facts->path, Rung::Speller);
      }
    }
  }

  // The homes of files that may declare the name inside a module or interface: the files they include, and those
  // that include them with everything those include. The rename tells of a use it leaves only where the
  // declaration is seen, which it can tell only when it reads every include of that home. One walk serves them all,
  // since a common name has hundreds of homes that share their headers. Not counted as a rung's.
  void homes_of(const std::set<FileId>& files) {
    const Includes& includes = this->includes();
    std::set<const FileFacts*> up;  // the homes and every file that includes one, directly or not
    std::vector<const FileFacts*> stack;
    for (const FileId file : files) {
      if (const FileFacts* facts = index_.facts_of(file); facts && up.insert(facts).second) stack.push_back(facts);
    }
    while (!stack.empty()) {
      const FileFacts* facts = stack.back();
      stack.pop_back();
      for (const FileFacts* includer : includes.includers_of(*facts)) {
        if (up.insert(includer).second) stack.push_back(includer);
      }
    }
    std::set<const FileFacts*> reached;
    stack.assign(up.begin(), up.end());
    while (!stack.empty()) {
      const FileFacts* facts = stack.back();
      stack.pop_back();
      if (!reached.insert(facts).second) continue;
      wanted_.paths.emplace(facts->path, Rung::Declaration);
      for (const FileFacts* included : includes.included_by(*facts)) stack.push_back(included);
    }
  }

  // The definitions of every macro that a file read uses, where its macro uses spell the name: only a macro's body
  // tells whether it hands the name on to where the declaration is seen. Not counted as a rung's.
  void macro_definitions(std::string_view name) {
    std::set<std::string_view> used;
    for (const auto& [path, rung] : wanted_.paths) {
      const FileFacts* facts = index_.facts_for(path);
      if (!facts || !std::ranges::binary_search(facts->macro_words, name)) continue;
      used.insert(facts->macro_words.begin(), facts->macro_words.end());
    }
    for (const std::string_view macro : used) {
      for (const auto& found : index_.find_define(macro)) {
        if (const base::Path* path = index_.path_of(found.file)) wanted_.paths.emplace(*path, Rung::Macro);
      }
    }
  }

  // The modules that selected files instantiate; they are not counted as a rung's.
  void instantiated() {
    std::set<FileId> selected;
    for (const auto& [path, rung] : wanted_.paths) {
      if (const auto file = index_.file_id(path)) selected.insert(*file);
    }
    for (const auto& [module, edges] : index_.instantiations()) {
      if (std::ranges::none_of(edges, [&](const auto& edge) { return selected.contains(edge.file); })) continue;
      for (const Def& def : index_.units(module)) {
        const base::Path* path = def.is_instantiable() ? index_.path_of(def.file) : nullptr;
        if (path) wanted_.paths.emplace(*path, Rung::Instantiation);
      }
    }
  }

 private:
  const Includes& includes() {
    if (!includes_) includes_.emplace(index_.live_records());
    return *includes_;
  }

  const WorkspaceIndex& index_;
  Wanted& wanted_;
  std::set<FileId> declaring_;
  std::optional<Includes> includes_;  // made when first asked for
};

// Whether a member is declared inside a module or interface (`m`, `m.g`), where the rename limits what it tells of
// to the files that can see it.
bool in_a_module(const WorkspaceIndex& index, const vlog_semantic::workspace::WorkspaceSymbol& symbol) {
  if (!symbol.container) return false;
  const std::string_view unit = symbol.container->substr(0, symbol.container->find_first_of(".:"));
  return std::ranges::any_of(index.units(unit), [](const Def& def) { return def.is_instantiable(); });
}

bool declares_a_module(const WorkspaceIndex& index, FileId file) {
  const FileFacts* facts = index.facts_of(file);
  return facts && std::ranges::any_of(facts->units, [](const vlog_semantic::workspace::Decl& unit) {
           return vlog_semantic::is_any_of(unit.kind, vlog_semantic::SymbolKind::Module,
                                           vlog_semantic::SymbolKind::Interface);
         });
}

RenameSources fall_back(const Workspace& workspace, std::chrono::steady_clock::time_point start) {
  RenameSources result{.sources = sources(workspace)};
  result.trace.selected = result.sources.size();
  result.trace.select_ms = milliseconds_between(start, ScanTrace::Clock::now());
  result.trace.fallback = true;
  return result;
}

}  // namespace

RenameSources rename_sources_traced(const Workspace& workspace, const base::Path& path, std::string_view old_name,
                                    std::string_view new_name) {
  const auto start = std::chrono::steady_clock::now();
  const WorkspaceIndex& index = workspace.index();
  Wanted wanted;
  Selection selection(workspace, wanted);
  wanted.select(workspace.index_path_for(path));
  // Of the declarations of the old name that a module or interface holds, and of the request's file when it declares
  // one, as it holds the declarations the index keeps no record of: those inside a module's body.
  std::set<FileId> homes;
  if (const std::optional<FileId> file = index.file_id(workspace.index_path_for(path));
      file && declares_a_module(index, *file)) {
    homes.insert(*file);
  }

  for (const std::string_view name : {old_name, new_name}) {
    std::set<std::string, std::less<>> containers;
    // False when the index cannot tell which files refer to the declaration.
    const auto declared = [&](const auto& symbol) {
      if (index.references_are_ambiguous(*symbol.def)) return false;
      if (symbol.container) containers.emplace(*symbol.container);
      selection.declaration(*symbol.def);
      return true;
    };
    for (const auto& symbol : index.symbols_named({name})) {
      if (symbol.name != name) continue;
      if (!declared(symbol)) return fall_back(workspace, start);
      if (name == old_name && in_a_module(index, symbol)) homes.insert(symbol.def->file);
    }
    for (const auto& symbol : index.hierarchical_declarations(name)) {
      if (!declared(symbol)) return fall_back(workspace, start);
    }
    selection.instantiating(name);
    selection.macros(name);
    for (const std::string& container : containers) {
      for (const Def& def : index.units(container)) selection.declaration(def);
      selection.instantiating(container);
    }
  }
  selection.spellers(new_name);
  wanted.current = Rung::Open;
  for (const auto& [uri, document] : workspace.documents()) {
    if (document.path) wanted.select(workspace.index_path_for(*document.path));
  }
  selection.instantiated();
  selection.included(old_name);
  selection.unrecorded(old_name);
  selection.homes_of(homes);
  selection.macro_definitions(old_name);

  RenameSources result;
  for (std::size_t rung = 0; rung < rename_trace::RungCount; ++rung) result.trace.indirect.emplace_back(Rung(rung), 0);
  for (const auto& [selected, rung] : wanted.paths) {
    const FileFacts* facts = index.facts_for(selected);
    if (!facts) continue;
    const bool mentions =
        std::ranges::binary_search(facts->words, old_name) || std::ranges::binary_search(facts->words, new_name);
    if (!mentions) ++result.trace.indirect[std::to_underlying(rung)].second;
  }
  result.trace.rungs = std::move(wanted.trace.rungs);
  for (const auto& [selected, rung] : wanted.paths) {
    if (auto text = workspace.current_text(selected)) result.sources.emplace_back(selected, *std::move(text));
  }
  result.trace.selected = result.sources.size();
  result.trace.select_ms = milliseconds_between(start, ScanTrace::Clock::now());
  return result;
}

}  // namespace tarvex_server::state
