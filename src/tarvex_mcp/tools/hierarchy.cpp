#include "tarvex_mcp/tools/hierarchy.hpp"

#include <algorithm>
#include <map>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/names.hpp"
#include "tarvex_mcp/tools/source.hpp"

namespace tarvex_mcp::tools::hierarchy {
namespace {

using vlog_parser::TextRange;
using vlog_semantic::SymbolKind;
using vlog_semantic::workspace::Def;
using vlog_semantic::workspace::FileId;
using vlog_semantic::workspace::InstanceOccurrence;
using vlog_semantic::workspace::InstantiationEdge;
using vlog_semantic::workspace::WorkspaceIndex;

constexpr std::size_t MaxNodes = 50'000;
constexpr std::size_t MaxStatementLines = 12;

struct Child {
  std::string instance;
  std::string module;
  TextRange module_range;
  TextRange instance_range;
  FileId file;
  std::uint32_t end;

  static Child of(std::string_view module, const InstantiationEdge& edge, const InstanceOccurrence& instance) {
    return {.instance = instance.name,
            .module = std::string(module),
            .module_range = edge.type_range,
            .instance_range = instance.range,
            .file = edge.file,
            .end = edge.instances.back().range.end};
  }
};

enum class Mark { None, Recursive, NotIndexed, Declared };

struct Node {
  std::string name;
  std::variant<Def, Child> about;
  std::uint32_t depth;
  Mark mark = Mark::None;
  std::size_t count = 1;
};

std::vector<Def> modules_named(const WorkspaceIndex& index, std::string_view name) {
  std::vector<Def> found;
  for (const Def& def : index.units(name)) {
    if (def.is_instantiable()) found.push_back(def);
  }
  return found;
}

struct Walk {
  const WorkspaceIndex& index;
  std::uint32_t max_depth;
  std::vector<Node> nodes;
  std::vector<std::string> chain;
  std::map<std::pair<FileId, std::uint32_t>, std::vector<Child>> children;

  bool full() const { return nodes.size() >= MaxNodes; }
  bool in_chain(std::string_view name) const { return std::ranges::find(chain, name) != chain.end(); }

  void build_children() {
    for (const auto& [module, edges] : index.instantiations()) {
      for (const InstantiationEdge& edge : edges) {
        for (const InstanceOccurrence& instance : edge.instances) {
          children[{edge.file, edge.unit.name_range.start}].push_back(Child::of(module, edge, instance));
        }
      }
    }
    for (auto& [key, list] : children) {
      std::ranges::stable_sort(list, {}, [](const Child& child) { return child.instance_range.start; });
    }
  }

  void down(std::uint32_t unit_start, FileId file, std::uint32_t depth) {
    const auto found = children.find({file, unit_start});
    if (found == children.end()) return;
    for (const Child& child : found->second) {
      if (full()) return;
      const std::vector<Def> declarations = modules_named(index, child.module);
      Node node{.name = child.module, .about = child, .depth = depth};
      bool expand = false;
      if (in_chain(child.module)) {
        node.mark = Mark::Recursive;
      } else if (declarations.size() == 1) {
        expand = depth < max_depth;
      } else if (declarations.size() > 1) {
        node.mark = Mark::Declared;
        node.count = declarations.size();
      } else {
        node.mark = Mark::NotIndexed;
      }
      nodes.push_back(std::move(node));
      if (!expand) continue;
      chain.push_back(child.module);
      down(declarations.front().name_range.start, declarations.front().file, depth + 1);
      chain.pop_back();
    }
  }

  void up(std::string_view module, std::uint32_t depth) {
    const auto found = index.instantiations().find(module);
    if (found == index.instantiations().end()) return;
    for (const InstantiationEdge& edge : found->second) {
      for (const InstanceOccurrence& instance : edge.instances) {
        if (full()) return;
        const std::string& unit = edge.unit.name;
        if (in_chain(unit)) {
          nodes.push_back(
              {.name = unit, .about = Child::of(module, edge, instance), .depth = depth, .mark = Mark::Recursive});
          continue;
        }
        nodes.push_back({.name = unit, .about = Child::of(module, edge, instance), .depth = depth});
        if (depth < max_depth) {
          chain.push_back(unit);
          up(unit, depth + 1);
          chain.pop_back();
        }
      }
    }
  }
};

std::string file_of(const project::Project& project, FileId file) {
  const base::Path* path = project.index.path_of(file);
  return path == nullptr ? "" : project.relative(*path);
}

bool walk_once(project::Project& project) {
  if (project.walked) return false;
  project.refresh(true);
  return true;
}

Answer overview(project::Project& project) {
  walk_once(project);
  const WorkspaceIndex& index = project.index;
  const std::size_t modules = index.units_of(SymbolKind::Module).size();
  std::vector<std::string> tops;
  for (const vlog_semantic::workspace::NamedDef& unit : index.instantiable_units()) {
    if (unit.def->kind != SymbolKind::Module) continue;
    const auto instantiated = index.instantiations().find(unit.name);
    if (instantiated != index.instantiations().end() && !instantiated->second.empty()) continue;
    tops.push_back(fmt::format("{} {}:{}", unit.name, file_of(project, unit.def->file), unit.def->lines.line));
  }
  std::vector<std::string> lines = {fmt::format("{}, {}, {} top", render::count(project.stamps.size(), "file"),
                                                render::count(modules, "module"), tops.size())};
  lines.insert(lines.end(), tops.begin(), tops.end());
  render::capped(lines, 300);
  return {.text = Answer::lines(lines)};
}

// The statement of an instance, without its common indentation, when its module name is still where the index
// recorded it.
std::vector<std::string> statement(const source::Text& text, const Child& child) {
  const std::string_view all = text.text;
  const TextRange range = child.module_range;
  if (range.end < range.start || range.end > all.size() || !base::is_char_boundary(all, range.start) ||
      !base::is_char_boundary(all, range.end) || all.substr(range.start, range.end - range.start) != child.module) {
    return {};
  }
  const std::size_t break_before = all.rfind('\n', range.start == 0 ? 0 : range.start - 1);
  const std::size_t begin = range.start == 0 || break_before == std::string_view::npos ? 0 : break_before + 1;
  const std::size_t limit = std::min<std::size_t>(child.end, all.size());
  const std::size_t semicolon = all.find(';', limit);
  std::size_t stop = semicolon == std::string_view::npos ? limit : semicolon + 1;
  stop = std::min(all.find('\n', stop), all.size());
  if (stop < begin) return {};

  std::vector<std::string> lines;
  for (std::string_view rest = all.substr(begin, stop - begin);;) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::size_t indent = std::string::npos;
  for (const std::string& line : lines) {
    const std::size_t lead = line.find_first_not_of(" \t");
    if (lead != std::string::npos) indent = std::min(indent, lead);
  }
  if (indent == std::string::npos) indent = 0;
  const bool cut = lines.size() > MaxStatementLines;
  if (cut) lines.resize(MaxStatementLines);
  for (std::string& line : lines) line = line.size() <= indent ? "" : line.substr(indent);
  if (cut) lines.emplace_back("\u2026");
  return lines;
}

std::vector<std::string> printed(project::Project& project, const std::vector<Node>& nodes, std::string_view root,
                                 bool upward, bool peek) {
  const std::size_t limit = peek ? 100 : 300;
  source::Texts texts;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i == limit) {
      lines.push_back(fmt::format("\u2026 and {} more", nodes.size() - limit));
      break;
    }
    const Node& node = nodes[i];
    const std::string indent(2 * (upward ? node.depth - 1 : node.depth), ' ');
    if (const Def* def = std::get_if<Def>(&node.about)) {
      lines.push_back(fmt::format("{}{} {}:{}", indent, root, file_of(project, def->file), def->lines.line));
      continue;
    }
    const Child& child = std::get<Child>(node.about);
    const base::Path* path = project.index.path_of(child.file);
    const source::Text* text = path == nullptr ? nullptr : texts.get(*path);
    const std::uint32_t line = text == nullptr ? 0 : text->line_of(child.instance_range.start);
    const std::string site = fmt::format("{}:{}", file_of(project, child.file), line);
    std::string shown = upward ? fmt::format("{}.{} {}", node.name, child.instance, site)
                               : fmt::format("{}: {} {}", child.instance, child.module, site);
    switch (node.mark) {
      case Mark::None:
        break;
      case Mark::Recursive:
        shown += " (recursive)";
        break;
      case Mark::NotIndexed:
        shown += " (not indexed)";
        break;
      case Mark::Declared:
        shown += fmt::format(" (declared {} times)", node.count);
        break;
    }
    lines.push_back(indent + shown);
    if (!peek || text == nullptr) continue;
    for (const std::string& statement_line : statement(*text, child)) {
      lines.push_back(statement_line.empty() ? "" : indent + "    " + statement_line);
    }
  }
  return lines;
}

bool flag(const json::Json& arguments, std::string_view name) {
  const json::Json* value = json::member(arguments, name);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::uint32_t depth_of(const json::Json& arguments) {
  const json::Json* value = json::member(arguments, "depth");
  if (value == nullptr || !value->is_number_unsigned()) return 1;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value->get<std::uint64_t>(), 20));
}

}  // namespace

Answer hierarchy(project::Project& project, const json::Json& arguments) {
  const json::Json* root_member = json::member(arguments, "root");
  const std::string_view root =
      root_member != nullptr && root_member->is_string() ? base::trim(root_member->get_ref<const std::string&>()) : "";
  if (root.empty()) return overview(project);

  std::vector<Def> roots = modules_named(project.index, root);
  if (roots.empty() && walk_once(project)) roots = modules_named(project.index, root);
  if (roots.empty()) {
    const std::vector<std::string> similar = names::similar_units(project.index, root);
    if (similar.empty())
      return {.error = true, .text = fmt::format("no module or interface named `{}`.", base::echoed(root))};
    return {.error = true,
            .text = fmt::format("no module or interface named `{}`; similar: {}.", base::echoed(root),
                                fmt::join(similar, ", "))};
  }
  const bool upward = flag(arguments, "up");
  const bool peek = flag(arguments, "peek");
  Walk walk{.index = project.index, .max_depth = depth_of(arguments)};
  if (upward) {
    walk.chain = {std::string(root)};
    walk.up(root, 1);
    if (walk.nodes.empty()) return {.text = fmt::format("nothing instantiates {}\n", root)};
  } else {
    walk.build_children();
    for (const Def& def : roots) {
      if (walk.full()) break;
      walk.chain = {std::string(root)};
      walk.nodes.push_back({.name = std::string(root), .about = def, .depth = 0});
      walk.down(def.name_range.start, def.file, 1);
    }
  }
  return {.text = Answer::lines(printed(project, walk.nodes, root, upward, peek))};
}

}  // namespace tarvex_mcp::tools::hierarchy
