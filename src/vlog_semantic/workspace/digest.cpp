// From a parsed and analysed file to its FileFacts.
#include <algorithm>
#include <set>
#include <utility>

#include "vlog_parser/parser.hpp"
#include "vlog_semantic/classes.hpp"
#include "vlog_semantic/instantiations.hpp"
#include "vlog_semantic/interface.hpp"
#include "vlog_semantic/words.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_semantic::workspace {
namespace {

namespace ast = vlog_parser::ast;

bool is_unit(SymbolKind kind) {
  using enum SymbolKind;
  return is_any_of(kind, Module, Interface, Package, Typedef, Class);
}

bool is_ordinary_member(SymbolKind owner, SymbolKind kind) {
  using enum SymbolKind;
  switch (owner) {
    case Module:
      return is_any_of(kind, Port, Param, Localparam, Property, Sequence);
    case Interface:
      return is_any_of(kind, Modport, Clocking, Port, Net, Var, Param, Localparam, Typedef, Function, Task, Block);
    case Package:
    case Class:
      return is_any_of(kind, Net, Var, Param, Localparam, Typedef, EnumVariant, Function, Task, Class, Constraint,
                       Covergroup, Property, Sequence);
    case Typedef:
    case StructMember:
      return kind == StructMember;
    case Covergroup:
      return is_any_of(kind, Function, Coverpoint, Cross);
    default:
      return false;
  }
}

// What `u1.name` reaches besides the ordinary members.
bool is_path_member(SymbolKind owner, SymbolKind kind) {
  using enum SymbolKind;
  switch (owner) {
    case Module:
      return is_any_of(kind, Net, Var, Instance, Block, Function, Task);
    case Interface:
      return kind == Instance;
    case Block:
      return is_any_of(kind, Net, Var, Param, Localparam, Instance, Block, Function, Task);
    default:
      return false;
  }
}

// In source order and each once; `export *::*` adds all that the package imports.
std::vector<ast::ImportPath> reexported_paths(const ast::PackageDecl& package) {
  std::vector<ast::ImportPath> paths;
  std::set<std::pair<std::string_view, std::string_view>> seen;
  const auto add = [&](const ast::ImportPath& path) {
    if (seen.emplace(path.package.text, path.item.text).second) paths.push_back(path);
  };

  bool exports_imports = false;
  for (const ast::Item& item : package.items) {
    if (!item.is<ast::Export>()) continue;
    for (const ast::ImportPath& path : item.as<ast::Export>().paths) {
      if (path.package.text == "*") {
        exports_imports = true;
      } else {
        add(path);
      }
    }
  }
  if (!exports_imports) return paths;
  for (const ast::Item& item : package.items) {
    if (!item.is<ast::Import>()) continue;
    for (const ast::ImportPath& path : item.as<ast::Import>().paths) add(path);
  }
  return paths;
}

DeclSite site_of(const ast::Name& name, TextRange range) { return {std::string(name.text), name.range, range}; }

std::vector<std::string> owned(const std::vector<std::string_view>& words) { return {words.begin(), words.end()}; }

class Digester {
 public:
  Digester(const ast::SourceFile& file, const Semantics& model, FileFacts& facts)
      : file_(file), model_(model), lines_(file.text()), facts_(facts), ordinary_(model.symbols.size()) {}

  void run() {
    collect_units();
    collect_references();
    collect_instantiations();
    collect_inheritance();
    collect_reexports();
  }

 private:
  void collect_units() {
    const std::vector<std::uint32_t> unknown = unknown_interfaces();
    for (const SymbolId id : model_.scopes[RootScope].symbols) {
      const Symbol& symbol = model_.symbols[id];
      if (!is_unit(symbol.kind)) continue;
      facts_.units.push_back(decl_of(symbol));
      facts_.units.back().lines.positions = positions_of(symbol.name_range, symbol.range);
      facts_.units.back().interface_unknown = std::ranges::binary_search(unknown, symbol.name_range.start);
      ordinary_[std::to_underlying(id)] = true;
      collect_members(symbol.name, symbol, symbol.kind);
    }
  }

  // Where the names of the file's modules and interfaces start whose interface the tree does not show, ascending.
  std::vector<std::uint32_t> unknown_interfaces() const {
    std::vector<std::uint32_t> starts;
    for (const ast::Item& item : file_.items) {
      const auto* unit = item.get_if<ast::ModuleDecl>();
      if (unit && !has_known_interface(*unit)) starts.push_back(unit->name.range.start);
    }
    return starts;
  }

  void collect_members(std::string_view key, const Symbol& owner, SymbolKind unit_kind) {
    if (!owner.body_scope) return;
    // A port or a virtual interface reaches into the named blocks of an interface, and neither is a hierarchical path.
    const bool in_interface_block = unit_kind == SymbolKind::Interface && owner.kind == SymbolKind::Block;
    for (const SymbolId id : model_.scopes[*owner.body_scope].symbols) {
      const Symbol& symbol = model_.symbols[id];
      const bool by_path = is_path_member(owner.kind, symbol.kind);
      if (!by_path && !is_ordinary_member(owner.kind, symbol.kind)) continue;

      facts_.members.push_back({std::string(key), decl_of(symbol)});
      Decl& decl = facts_.members.back().decl;
      decl.hierarchical = by_path && !in_interface_block;
      ordinary_[std::to_underlying(id)] = !decl.hierarchical;

      if (is_any_of(symbol.kind, SymbolKind::Typedef, SymbolKind::Class, SymbolKind::Covergroup)) {
        collect_members(symbol.name, symbol, symbol.kind);
      } else if (is_any_of(symbol.kind, SymbolKind::Block, SymbolKind::StructMember) && symbol.body_scope) {
        const std::string nested_key = std::string(key) + '.' + decl.name;
        decl.type_name = nested_key;
        collect_members(nested_key, symbol, unit_kind);
      }
    }
  }

  void collect_references() {
    LookupSet lookups;
    for (const Reference& reference : model_.references) {
      const Resolution& resolution = reference.resolution;
      if (resolution.is_local()) {
        if (!ordinary_[std::to_underlying(resolution.symbol)]) continue;
        facts_.references.emplace_back(LocalReference{model_.symbols[resolution.symbol].name_range, reference.range});
      } else if (!resolution.is_unresolved() && !resolution.is_open()) {
        facts_.references.emplace_back(ExternalReference{lookups.add(reference), reference.range});
      }
    }
    facts_.lookups = std::move(lookups).finish();
  }

  void collect_instantiations() {
    for (const auto& [instantiation, unit] : instantiations::walk(file_.items)) {
      if (!unit) continue;
      SiteFact site{.unit = site_of(unit->decl->name, unit->range), .type_range = instantiation->module_name.range};
      for (const ast::Instance& instance : instantiation->instances) {
        site.instances.push_back(
            {site_of(instance.name, instance.range), positions_of(instance.name.range, instance.range)});
      }
      facts_.instantiations.push_back({std::string(instantiation->module_name.text), std::move(site)});
    }
  }

  void collect_inheritance() {
    for (const auto& [decl, range] : classes::collect(file_.items)) {
      if (!decl->extends) continue;
      facts_.inheritance.push_back({std::string(decl->extends->base.text), site_of(decl->name, range)});
    }
  }

  void collect_reexports() {
    for (const ast::Item& item : file_.items) {
      const auto* package = item.get_if<ast::PackageDecl>();
      if (!package) continue;
      for (const ast::ImportPath& path : reexported_paths(*package)) {
        facts_.reexports.push_back(
            {std::string(package->name.text), {std::string(path.package.text), std::string(path.item.text)}});
      }
    }
  }

  Decl decl_of(const Symbol& symbol) const {
    Decl decl{.name = std::string(symbol.name),
              .name_range = symbol.name_range,
              .range = symbol.range,
              .kind = symbol.kind,
              .second_range = symbol.second_range,
              .lines = {.line = lines_.line_col(symbol.name_range.start).line},
              .type_name = std::string(symbol.type_name)};
    if (symbol.second_range) decl.lines.second_line = lines_.line_col(symbol.second_range->start).line;
    return decl;
  }

  EditorPositions positions_of(TextRange name_range, TextRange range) const {
    const auto at = [&](std::uint32_t offset) { return editor_position(lines_, file_.text(), offset); };
    return {at(name_range.start), at(name_range.end), at(range.start), at(range.end)};
  }

  const ast::SourceFile& file_;
  const Semantics& model_;
  const vlog_parser::LineIndex lines_;
  FileFacts& facts_;
  std::vector<bool> ordinary_;  // by symbol: it is a unit or an ordinary member
};

}  // namespace

vlog_parser::Utf16Position editor_position(const vlog_parser::LineIndex& lines, std::string_view text,
                                           std::uint32_t offset) {
  vlog_parser::Utf16Position position = lines.utf16_position(text, offset);
  if (position.line == 0 && position.character > 0 && text.starts_with("\xEF\xBB\xBF")) --position.character;
  return position;
}

FileFacts FileFacts::from_analysis(base::Path path, const vlog_parser::TokenList& tokens, const ast::SourceFile& file,
                                   const Semantics& model) {
  FileFacts facts{.path = std::move(path),
                  .defines = vlog_parser::collect_defines(tokens).entries,
                  .words = owned(words::harvest(tokens)),
                  .macro_words = owned(words::harvest_raw(tokens)),
                  .inclusions = inclusions::of(tokens)};
  Digester(file, model, facts).run();
  return facts;
}

AnalyzedFacts analyzed_facts(base::Path path, std::string_view text) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return {.facts = {.path = std::move(path)}, .model = analyze(vlog_parser::error_file(text))};
  return analyzed_facts(std::move(path), *tokens);
}

AnalyzedFacts analyzed_facts(base::Path path, const vlog_parser::TokenList& tokens) {
  const ast::SourceFile file = vlog_parser::parse_tolerant(tokens).file;
  Semantics model = analyze(file);
  return {.facts = FileFacts::from_analysis(std::move(path), tokens, file, model), .model = std::move(model)};
}

}  // namespace vlog_semantic::workspace
