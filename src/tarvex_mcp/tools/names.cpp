#include "tarvex_mcp/tools/names.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "tarvex_mcp/tools/source.hpp"

namespace tarvex_mcp::tools::names {
namespace {

using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::Def;
using vlog_semantic::workspace::WorkspaceIndex;

constexpr std::size_t MaxSuggestions = 20;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string low(text);
  std::ranges::transform(low, low.begin(), lower);
  return low;
}

bool live(const WorkspaceIndex& index, vlog_semantic::workspace::FileId file) {
  const base::Path* path = index.path_of(file);
  return path != nullptr && index.facts_for(*path) != nullptr;
}

// A unit written with `program` is indexed as a module; only a file that spells `endprogram` can hold one.
std::string module_word(project::Project& project, const base::Path& path, const Def& def) {
  const auto stamp = project.stamps.find(path);
  if (stamp == project.stamps.end() || !stamp->second.endprogram) return "module";
  const base::Result<std::string> text = base::os::read_text(path);
  if (!text || def.range.start > def.name_range.start || def.name_range.start > text->size()) return "module";
  const std::string_view head = std::string_view(*text).substr(def.range.start, def.name_range.start - def.range.start);
  for (const std::string_view piece : base::split_at_white_space(head)) {
    if (piece == "program") return "program";
  }
  return "module";
}

std::vector<Def> index_definitions(const WorkspaceIndex& index, std::optional<std::string_view> unit,
                                   std::string_view member) {
  std::vector<Def> defs;
  if (unit) {
    const auto found = index.member(*unit, member, vlog_semantic::workspace::Reach::Hierarchical);
    defs.assign(found.begin(), found.end());
    return defs;
  }
  const auto units = index.units(member);
  defs.assign(units.begin(), units.end());
  for (const vlog_semantic::workspace::WorkspaceSymbol& hit : index.workspace_symbols(member)) {
    if (hit.name == member && hit.container) defs.push_back(*hit.def);
  }
  for (const vlog_semantic::workspace::WorkspaceSymbol& hit : index.hierarchical_declarations(member)) {
    defs.push_back(*hit.def);
  }
  return defs;
}

// The innermost unit, package or class around a name range, other than the declaration itself.
std::optional<std::string> enclosing_unit(read_item::Items items, vlog_parser::TextRange name) {
  const auto covering = std::ranges::find_if(items, [&](const vlog_parser::ast::Item& item) {
    return item.range.start <= name.start && name.end <= item.range.end;
  });
  if (covering == items.end()) return std::nullopt;
  std::optional<std::string> candidate;
  const vlog_parser::ast::Name* unit_name = nullptr;
  if (const auto* unit = covering->get_if<vlog_parser::ast::ModuleDecl>()) unit_name = &unit->name;
  if (const auto* package = covering->get_if<vlog_parser::ast::PackageDecl>()) unit_name = &package->name;
  if (const auto* class_decl = covering->get_if<vlog_parser::ast::ClassDecl>()) unit_name = &class_decl->name;
  if (unit_name != nullptr && !(unit_name->range.start == name.start && unit_name->range.end == name.end)) {
    candidate = std::string(unit_name->text);
  }
  for (const read_item::Items list : read_item::child_items(*covering)) {
    if (std::optional<std::string> deeper = enclosing_unit(list, name)) return deeper;
  }
  return candidate;
}

std::uint32_t line_in(const project::analysis::Analysis& analysis, std::uint32_t offset) {
  const std::span<const std::uint32_t> starts = analysis.line_index.line_starts();
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, analysis.text.size());
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, clamped) - starts.begin());
}

// Whether the file's words may hold a declaration the query names. An exact query decodes no cached record.
bool holds(const WorkspaceIndex& index, const base::Path& path, const Query& query) {
  if (!query.containing) return index.holds_word(path, query.text);
  const vlog_semantic::workspace::FileFacts* facts = index.facts_for(path);
  return facts != nullptr && std::ranges::any_of(facts->words, [&](const std::string& word) {
           return lowered(word).find(query.text) != std::string::npos;
         });
}

}  // namespace

std::pair<std::optional<std::string_view>, std::string_view> qualified(std::string_view name) {
  if (name.starts_with('\\')) return {std::nullopt, name};
  std::size_t split = name.rfind("::");
  std::size_t width = 2;
  if (split == std::string_view::npos) {
    split = name.rfind('.');
    width = 1;
  }
  if (split == std::string_view::npos || split == 0 || split + width >= name.size()) return {std::nullopt, name};
  return {name.substr(0, split), name.substr(split + width)};
}

bool contains_any_case(std::string_view text, std::string_view part) {
  return part.empty() ||
         std::ranges::search(text, part, [](char a, char b) { return lower(a) == lower(b); }).begin() != text.end();
}

std::vector<Declaration> declarations(project::Project& project, std::string_view name, project::CallFacts* call) {
  const auto [unit, member] = qualified(name);
  const WorkspaceIndex& index = project.index;
  source::Texts texts;
  std::vector<Def> defs = index_definitions(index, unit, member);
  std::set<std::tuple<vlog_semantic::workspace::FileId, std::uint32_t, std::uint32_t>> seen;
  std::vector<Declaration> found;
  for (const Def& def : defs) {
    if (!seen.insert({def.file, def.name_range.start, def.name_range.end}).second || !live(index, def.file)) continue;
    const base::Path& path = *index.path_of(def.file);
    const std::uint32_t line_offset = def.second_range ? def.second_range->start : def.name_range.start;
    const std::optional<source::Site> site =
        source::checked_site(project.roots, texts, path, def.name_range.start, def.name_range.end, line_offset, member);
    if (!site) continue;
    found.push_back(
        {.path = path,
         .file = site->file,
         .kind = def.kind == SymbolKind::Module ? module_word(project, path, def) : std::string(kind_word(def.kind)),
         .offset = def.name_range.start,
         .line = site->line});
  }
  std::set<std::pair<base::Path, std::uint32_t>> places;
  for (const Declaration& declaration : found) places.insert({declaration.path, declaration.offset});
  for (Local& local : declared(project, {.text = std::string(member)}, call)) {
    if (unit && local.unit != *unit) continue;
    if (places.contains({local.path, local.offset})) continue;
    found.push_back({.path = local.path,
                     .file = project.relative(local.path),
                     .kind = std::move(local.kind),
                     .offset = local.offset,
                     .line = local.line});
  }
  std::ranges::stable_sort(found, [](const Declaration& a, const Declaration& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  const auto repeated = std::ranges::unique(found, [](const Declaration& a, const Declaration& b) {
    return a.file == b.file && a.offset == b.offset && a.line == b.line;
  });
  found.erase(repeated.begin(), repeated.end());
  if (unit) return found;

  std::vector<Declaration> macros;
  for (const vlog_semantic::workspace::IndexedDefine& define : index.find_define(member)) {
    if (define.define->kind != vlog_parser::DefineKind::Define || !live(index, define.file)) continue;
    const base::Path& path = *index.path_of(define.file);
    const vlog_parser::TextRange range = define.define->name_range;
    if (const std::optional<source::Site> site =
            source::checked_site(project.roots, texts, path, range.start, range.end, range.start, member)) {
      macros.push_back({.path = path, .file = site->file, .kind = "macro", .offset = range.start, .line = site->line});
    }
  }
  std::ranges::stable_sort(macros, [](const Declaration& a, const Declaration& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  std::ranges::move(macros, std::back_inserter(found));
  return found;
}

std::vector<Declaration> declarations_walking(project::Project& project, std::string_view name,
                                              project::CallFacts* call) {
  std::vector<Declaration> found = declarations(project, name, call);
  if (found.empty() && !project.walked) {
    project.refresh(true);
    found = declarations(project, name, call);
  }
  return found;
}

std::vector<Local> declared(project::Project& project, const Query& query, project::CallFacts* call) {
  std::vector<Local> found;
  for (const auto& [path, stamp] : project.stamps) {
    if (!holds(project.index, path, query)) continue;
    base::Result<std::string> text = base::os::read_text(path);
    if (!text) continue;
    const std::shared_ptr<const project::analysis::Analysis> analysis =
        project::analysis::Analysis::of(std::move(*text));
    if (call != nullptr) call->keep(path, *analysis);
    for (const vlog_semantic::Symbol& symbol : analysis->semantics.symbols) {
      const bool matches =
          query.containing ? lowered(symbol.name).find(query.text) != std::string::npos : symbol.name == query.text;
      if (!matches) continue;
      const std::uint32_t line_offset = symbol.second_range ? symbol.second_range->start : symbol.name_range.start;
      found.push_back({.path = path,
                       .name = std::string(symbol.name),
                       .unit = enclosing_unit(analysis->file.items, symbol.name_range),
                       .kind = std::string(kind_word(symbol.kind)),
                       .offset = symbol.name_range.start,
                       .line = line_in(*analysis, line_offset)});
    }
  }
  return found;
}

std::string no_declaration(project::Project& project, std::string_view name) {
  const std::string_view member = qualified(name).second;
  std::set<std::string> candidates;
  for (const vlog_semantic::workspace::WorkspaceSymbol& hit : project.index.workspace_symbols(member)) {
    candidates.emplace(hit.name);
  }
  for (const Local& local : declared(project, {.text = lowered(member), .containing = true})) {
    candidates.insert(local.name);
  }
  for (const vlog_semantic::workspace::FileFacts* facts : project.index.live_records()) {
    for (const vlog_parser::Define& define : facts->defines) {
      if (contains_any_case(define.name, member)) candidates.insert(define.name);
    }
  }
  std::vector<std::string> similar;
  for (const std::string& candidate : candidates) {
    if (similar.size() == MaxSuggestions) break;
    if (candidate != member) similar.push_back(candidate);
  }
  if (similar.empty()) return fmt::format("no declaration named `{}`.", base::echoed(name));
  return fmt::format("no declaration named `{}`; similar: {}.", base::echoed(name), base::join(similar, ", "));
}

std::string_view kind_word(vlog_semantic::SymbolKind kind) {
  static constexpr std::array<std::string_view, 26> Words = {
      "module",     "interface", "modport",    "clocking",   "package",    "port",  "net",      "var",      "parameter",
      "localparam", "genvar",    "typedef",    "enum_value", "function",   "task",  "argument", "instance", "block",
      "field",      "class",     "constraint", "covergroup", "coverpoint", "cross", "property", "sequence"};
  return Words[std::to_underlying(kind)];
}

std::vector<std::string> similar_units(const vlog_semantic::workspace::WorkspaceIndex& index, std::string_view name) {
  std::vector<std::string> similar;
  for (const vlog_semantic::workspace::NamedDef& unit : index.instantiable_units()) {
    if (similar.size() == 10) break;
    if (!contains_any_case(unit.name, name) || (!similar.empty() && similar.back() == unit.name)) continue;
    similar.emplace_back(unit.name);
  }
  return similar;
}

}  // namespace tarvex_mcp::tools::names
