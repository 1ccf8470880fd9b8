#include "vlog_refactor/rename/connections.hpp"

#include <algorithm>
#include <map>
#include <variant>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/rename/sites.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::rename::connections {

namespace ast = vlog_parser::ast;
using sites::Site;
using vlog_semantic::ScopeKind;
using vlog_semantic::SymbolKind;

namespace {

bool is_connectable(SymbolKind kind) {
  return vlog_semantic::is_any_of(kind, SymbolKind::Port, SymbolKind::Net, SymbolKind::Var, SymbolKind::Instance);
}

struct Home {
  enum class Kind { Unit, Package, Elsewhere } kind = Kind::Elsewhere;
  std::string name;
  bool direct = false;
};

struct Renamed {
  std::string old_name, new_name;
  Home home;
  std::size_t file = 0;
  vlog_semantic::SymbolId symbol{};
  SymbolKind kind = SymbolKind::Var;
};

Home home_of(const vlog_semantic::Semantics& semantics, vlog_semantic::ScopeId scope) {
  Home home{.direct = true};
  for (std::size_t steps = 0; steps <= semantics.scopes.size(); ++steps) {
    const auto& current = semantics.scopes[scope];
    if ((current.kind == ScopeKind::Block || current.kind == ScopeKind::Generate) && current.parent) {
      home.direct = false;
      scope = *current.parent;
      continue;
    }
    if (current.owner && (current.kind == ScopeKind::Unit || current.kind == ScopeKind::Package)) {
      home.kind = current.kind == ScopeKind::Unit ? Home::Kind::Unit : Home::Kind::Package;
      home.name = std::string(semantics.symbols[*current.owner].name);
    }
    return home;
  }
  return home;
}

// The message builders; each sentence ends the rename.

std::string directives(std::string_view description) {
  return fmt::format(
      "{}'s connection list is split by compiler directives, so which ports its `.*` binds depends on the "
      "configuration; tarvex does not preprocess, so the rename was abandoned.",
      description);
}

std::string cannot_rewrite(std::string_view description, std::string_view name, std::string_view spelling) {
  return fmt::format(
      "{} may bind `{}` implicitly through `{}`, from a scope tarvex cannot tie to the renamed declaration (a package "
      "import, or a `bind` target it cannot name); the rename was abandoned.",
      description, name, spelling);
}

std::string bind_unreadable(std::string_view description, std::string_view target) {
  return fmt::format(
      "{} is bound into `{}`, which tarvex cannot read, so it cannot tell what its `.*` binds; the rename was "
      "abandoned.",
      description, target);
}

std::string hierarchical_bind(std::string_view description, std::string_view name) {
  return fmt::format(
      "{} is bound into a hierarchical `bind` target, whose scope tarvex cannot name, so it cannot tell what `{}` "
      "binds there implicitly; the rename was abandoned.",
      description, name);
}

std::optional<std::string> unreadable_elements(sites::Connections connections, std::string_view old_name,
                                               std::string_view new_name, std::string_view description) {
  for (const auto& element : connections) {
    if (!element.raw()) continue;
    const std::string_view text = element.raw()->text;
    if (contains_word(text, old_name) || contains_word(text, new_name) || text.contains('*')) {
      return fmt::format(
          "{}'s connection list holds text tarvex could not parse, so it cannot tell whether it binds `{}` "
          "implicitly; the rename was abandoned.",
          description, old_name);
    }
  }
  return std::nullopt;
}

std::string wildcard_unreadable(std::string_view description, std::string_view module, std::string_view name) {
  return fmt::format(
      "{} connects with `.*` to `{}`, which tarvex cannot read, so it cannot tell whether `{}` is bound implicitly; "
      "the rename was abandoned.",
      description, module, name);
}

std::string captured(std::string_view description, std::string_view name) {
  return fmt::format(
      "{} connects with `.*`, which would start binding `{}` to the renamed declaration; the rename was abandoned.",
      description, name);
}

enum class PortsReason { Twice, Directives, Unreadable };
using PortsEntry = std::variant<std::vector<std::string>, PortsReason>;

// The names of a header's ports in order; none when one element was kept as text.
std::optional<std::vector<std::string>> read_ports(const ast::PortList& ports) {
  std::vector<std::string> names;
  for (const auto& element : ports.ansi) {
    if (element.raw()) return std::nullopt;
    names.emplace_back(element.value.name.text);
  }
  for (const auto& element : ports.non_ansi) {
    if (element.raw()) return std::nullopt;
    names.emplace_back(element.value.name.text);
  }
  return names;
}

const ast::ModuleDecl* find_module(ast::List<ast::Item> items, std::string_view name, int depth = 0) {
  if (depth > 256) return nullptr;
  for (const ast::Item& item : items) {
    if (const auto* module = item.get_if<ast::ModuleDecl>()) {
      if (module->name.text == name) return module;
      if (const auto* inner = find_module(module->items, name, depth + 1)) return inner;
    } else if (const auto* package = item.get_if<ast::PackageDecl>()) {
      if (const auto* inner = find_module(package->items, name, depth + 1)) return inner;
    }
  }
  return nullptr;
}

class Walk {
 public:
  Walk(scope::Scope& scope, Renamed renamed, const std::vector<PositionEdits>& occurrences)
      : scope_(scope), renamed_(std::move(renamed)), occurrences_(occurrences) {}

  Implicit take() && {
    for (PositionEdits& entry : result_.edits) {
      std::ranges::stable_sort(entry.edits, [](const TextEdit& a, const TextEdit& b) {
        return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
      });
    }
    return std::move(result_);
  }

  base::Result<void> run(const rename::Target& target) {
    const auto* analysis = scope_.analysis(renamed_.file);
    const std::string_view old_name = renamed_.old_name;
    const std::string_view names[] = {old_name};
    if (renamed_.kind == SymbolKind::Port && renamed_.home.kind == Home::Kind::Unit && renamed_.home.direct) {
      TRY(unit_ports());
    }
    if (!is_connectable(renamed_.kind)) return {};
    const std::string_view declaring_text = scope_.text(renamed_.file);
    if (sites::may_connect_implicitly(declaring_text, names)) {
      const auto parse = vlog_parser::parse_source_tolerant(declaring_text);
      for (const Site& site : sites::sites(parse.file.items)) {
        if (site.bind) continue;
        const auto seen = sites::nearest(analysis->semantics, site.instance->name.range.start, old_name);
        if (seen != target.symbol) continue;
        TRY(signal_site(renamed_.file, declaring_text, site, renamed_.home.kind != Home::Kind::Package));
      }
    }
    if (renamed_.home.kind == Home::Kind::Package) return package_sites();
    if (renamed_.home.kind == Home::Kind::Unit && renamed_.home.direct) return bind_sites();
    return {};
  }

 private:
  std::string_view old_name() const { return renamed_.old_name; }
  std::string_view new_name() const { return renamed_.new_name; }

  void push(std::size_t file, std::vector<TextEdit> edits) {
    const auto [entry, added] = entry_of_.emplace(file, result_.edits.size());
    if (added) {
      result_.edits.push_back({.file = file, .edits = std::move(edits)});
    } else {
      std::ranges::move(edits, std::back_inserter(result_.edits[entry->second].edits));
    }
  }

  // The occurrence edits of a file are sorted by start, so a range is found by bisection.
  bool occurrence_edit_at(std::size_t file, TextRange range) const {
    const auto entry = std::ranges::lower_bound(occurrences_, file, {}, &PositionEdits::file);
    if (entry == occurrences_.end() || entry->file != file) return false;
    const auto edit =
        std::ranges::lower_bound(entry->edits, range.start, {}, [](const TextEdit& e) { return e.range.start; });
    return edit != entry->edits.end() && edit->range.start == range.start && edit->range.end == range.end;
  }

  // One line index per file, however many of its instances are described.
  std::string describe_at(std::size_t file, std::string_view text, const ast::Instance& instance) {
    auto lines = lines_.find(file);
    if (lines == lines_.end()) lines = lines_.emplace(file, vlog_parser::LineIndex(text)).first;
    return fmt::format("`{}` at {}:{}", instance.name.text, scope_.name_of(file),
                       lines->second.line_col(instance.name.range.start).line);
  }

  // Ports of the renamed unit, wherever it is instantiated.
  base::Result<void> unit_ports() {
    const std::string& unit = renamed_.home.name;
    const bool unique = unique_module(scope_, unit) == renamed_.file;
    const std::string_view names[] = {old_name()};
    for (std::size_t file = 0; file < scope_.size(); ++file) {
      const std::string_view text = scope_.text(file);
      if (!contains_word(text, unit) || !sites::may_connect_implicitly(text, names)) continue;
      const auto parse = vlog_parser::parse_source_tolerant(text);
      for (const Site& site : sites::sites(parse.file.items)) {
        if (site.module != unit) continue;
        TRY(port_site(file, text, site, unique));
      }
    }
    return {};
  }

  base::Result<void> port_site(std::size_t file, std::string_view text, const Site& site, bool unique) {
    const std::string description = describe_at(file, text, *site.instance);
    if (auto refusal = unreadable_elements(site.connections, old_name(), new_name(), description)) {
      return base::fail(std::move(*refusal));
    }
    if (const auto* connection = sites::named(site.connections, old_name())) {
      if (!connection->value() && occurrence_edit_at(file, connection->name.range)) {
        if (site.bind && !site.bind_is_plain()) return base::fail(hierarchical_bind(description, old_name()));
        push(file, {layout::shorthand_tail(connection->name.range.end, new_name(), old_name())});
        result_.notes.push_back(
            fmt::format("{0} connected `{1}` by the shorthand `.{1}`; wrote `{2}` so it still binds the same net.",
                        description, old_name(), layout::connection(new_name(), old_name())));
      }
      return {};
    }
    if (!sites::has_wildcard(site.connections)) return {};
    if (site.has_directives()) return base::fail(directives(description));
    if (!unique) return base::fail(wildcard_unreadable(description, site.module, old_name()));
    bool old_bound = false, new_bound = false;
    if (site.bind) {
      if (!site.bind_is_plain()) return base::fail(hierarchical_bind(description, old_name()));
      const std::string_view target = (*site.bind)[0].name.text;
      if (!unique_module(scope_, target)) return base::fail(bind_unreadable(description, target));
      old_bound = has_connectable_member(target, old_name());
      new_bound = has_connectable_member(target, new_name());
    } else {
      const scope::Analysis* analysis = scope_.analysis(file);
      if (!analysis) return {};
      const auto bound = [&](std::string_view name) {
        const auto symbol = sites::nearest(analysis->semantics, site.instance->name.range.start, name);
        return symbol && is_connectable(analysis->semantics.symbols[*symbol].kind);
      };
      old_bound = bound(old_name());
      new_bound = bound(new_name());
    }
    if (old_bound) return append(file, text, site, layout::connection(new_name(), old_name()), description);
    if (new_bound) return base::fail(captured(description, new_name()));
    return {};
  }

  bool has_connectable_member(std::string_view unit, std::string_view name) const {
    using vlog_semantic::workspace::Reach;
    auto defs = scope_.index().member(unit, name, Reach::Ordinary);
    if (defs.empty()) defs = scope_.index().member(unit, name, Reach::Hierarchical);
    return std::ranges::any_of(defs, [](const auto& def) { return is_connectable(def.kind); });
  }

  base::Result<void> signal_site(std::size_t file, std::string_view text, const Site& site, bool may_rewrite) {
    const std::string description = describe_at(file, text, *site.instance);
    if (auto refusal = unreadable_elements(site.connections, old_name(), new_name(), description)) {
      return base::fail(std::move(*refusal));
    }
    if (site.connections.empty()) return {};
    if (const auto* connection = sites::named(site.connections, old_name()); connection && !connection->value()) {
      if (!may_rewrite) return base::fail(cannot_rewrite(description, old_name(), fmt::format(".{}", old_name())));
      push(file, {layout::shorthand_tail(connection->name.range.end, old_name(), new_name())});
      result_.notes.push_back(fmt::format("{0} connected `{1}` by the shorthand `.{1}`; wrote `{2}`.", description,
                                          old_name(), layout::connection(old_name(), new_name())));
    }
    if (!sites::has_wildcard(site.connections)) return {};
    if (site.has_directives()) return base::fail(directives(description));
    const PortsEntry& ports = ports_of(site.module);
    if (const auto* reason = std::get_if<PortsReason>(&ports)) {
      switch (*reason) {
        case PortsReason::Twice:
          return base::fail(fmt::format(
              "{} connects with `.*` to `{}`, which is declared {}, so tarvex cannot tell whether `{}` is bound "
              "implicitly; the rename was abandoned.",
              description, site.module,
              in_several_files(scope_.declaring_files(scope::instantiable_named(scope_.index(), site.module))),
              old_name()));
        case PortsReason::Directives:
          return base::fail(fmt::format(
              "{} connects with `.*` to `{}`, whose port list carries compiler directives, so whether `{}` is bound "
              "implicitly depends on the configuration; the rename was abandoned.",
              description, site.module, old_name()));
        case PortsReason::Unreadable:
          return base::fail(wildcard_unreadable(description, site.module, old_name()));
      }
    }
    const auto& names = std::get<std::vector<std::string>>(ports);
    const auto has_port = [&](std::string_view name) { return std::ranges::find(names, name) != names.end(); };
    if (has_port(new_name()) && !sites::named(site.connections, new_name())) {
      return base::fail(captured(description, new_name()));
    }
    if (has_port(old_name()) && !sites::named(site.connections, old_name())) {
      if (!may_rewrite) return base::fail(cannot_rewrite(description, old_name(), ".*"));
      return append(file, text, site, layout::connection(old_name(), new_name()), description);
    }
    return {};
  }

  const PortsEntry& ports_of(std::string_view module) {
    const auto cached = ports_.find(module);
    if (cached != ports_.end()) return cached->second;
    PortsEntry entry = PortsReason::Unreadable;
    if (scope::instantiable_named(scope_.index(), module).size() >= 2) {
      entry = PortsReason::Twice;
    } else if (const auto file = unique_module(scope_, module)) {
      const auto parse = vlog_parser::parse_source_tolerant(scope_.text(*file));
      if (const auto* declaration = find_module(parse.file.items, module)) {
        if (!declaration->ports.directives.empty()) {
          entry = PortsReason::Directives;
        } else if (auto names = read_ports(declaration->ports)) {
          entry = std::move(*names);
        }
      }
    }
    return ports_.emplace(std::string(module), std::move(entry)).first->second;
  }

  // Writes a connection after the last element of the list, in the list's own layout.
  base::Result<void> append(std::size_t file, std::string_view text, const Site& site, const std::string& connection,
                            std::string_view description) {
    const auto cannot = [&] {
      return base::fail(
          fmt::format("tarvex cannot find where {}'s connection list ends; it made no edits.", description));
    };
    const auto& elements = site.connections;
    if (elements.empty()) return cannot();
    const TextRange last = sites::element_range(elements.back());
    std::uint32_t gap_start = 0;
    if (elements.size() >= 2) {
      gap_start = sites::element_range(elements[elements.size() - 2]).end;
    } else {
      const std::size_t open = text.substr(0, std::min<std::size_t>(last.start, text.size())).rfind('(');
      if (open == std::string_view::npos) return cannot();
      gap_start = static_cast<std::uint32_t>(open + 1);
    }
    if (last.end > text.size() || gap_start > last.start || last.start > last.end ||
        !base::is_char_boundary(text, gap_start) || !base::is_char_boundary(text, last.start) ||
        !base::is_char_boundary(text, last.end)) {
      return cannot();
    }
    const std::string_view gap = text.substr(gap_start, last.start - gap_start);
    const std::string_view line_break = gap.contains("\r\n") ? "\r\n" : "\n";
    const bool one_per_line = gap.contains('\n');
    const std::size_t line_start = text.substr(0, last.start).rfind('\n') + 1;
    std::string_view indent = text.substr(line_start, last.start - line_start);
    if (indent.find_first_not_of(" \t") != std::string_view::npos) indent = {};

    std::size_t at = last.end;
    bool line_comment = false;
    while (true) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      if (text.substr(at).starts_with("/*")) {
        const std::size_t close = text.find("*/", at + 2);
        const std::size_t line_end = text.find('\n', at);
        if (close != std::string_view::npos && (line_end == std::string_view::npos || close < line_end)) {
          at = close + 2;
          continue;
        }
      }
      if (text.substr(at).starts_with("//")) {
        line_comment = true;
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at && text[end - 1] == '\r') --end;
        at = end;
      }
      break;
    }
    const auto point = static_cast<std::uint32_t>(at);
    std::vector<TextEdit> edits;
    if (line_comment) {
      edits.push_back({.range = TextRange::empty_at(last.end), .new_text = ","});
      edits.push_back(
          {.range = TextRange::empty_at(point), .new_text = fmt::format("{}{}{}", line_break, indent, connection)});
    } else if (one_per_line) {
      edits.push_back(
          {.range = TextRange::empty_at(point), .new_text = fmt::format(",{}{}{}", line_break, indent, connection)});
    } else {
      edits.push_back({.range = TextRange::empty_at(point), .new_text = fmt::format(", {}", connection)});
    }
    push(file, std::move(edits));
    result_.notes.push_back(
        fmt::format("{} bound `{}` through `.*`; added `{}`.", description, old_name(), connection));
    return {};
  }

  // A package's name may reach an instance through an import, where it cannot be tied to the declaration.
  base::Result<void> package_sites() {
    const std::string_view names[] = {old_name()};
    for (std::size_t file = 0; file < scope_.size(); ++file) {
      const std::string_view text = scope_.text(file);
      if (!contains_word(text, renamed_.home.name) || !sites::may_connect_implicitly(text, names)) continue;
      const auto parse = vlog_parser::parse_source_tolerant(text);
      const scope::Analysis* analysis = scope_.analysis(file);
      for (const Site& site : sites::sites(parse.file.items)) {
        const bool lexically_visible =
            analysis && sites::nearest(analysis->semantics, site.instance->name.range.start, old_name());
        if (site.bind || !lexically_visible) TRY(signal_site(file, text, site, false));
      }
    }
    return {};
  }

  // A `bind` places an instance inside each instance of the unit, where a signal of the unit is in scope.
  base::Result<void> bind_sites() {
    const std::string_view names[] = {old_name()};
    const std::string& unit = renamed_.home.name;
    for (std::size_t file = 0; file < scope_.size(); ++file) {
      const std::string_view text = scope_.text(file);
      if (!contains_word(text, "bind") || !sites::may_connect_implicitly(text, names)) continue;
      const auto parse = vlog_parser::parse_source_tolerant(text);
      for (const Site& site : sites::sites(parse.file.items)) {
        if (!site.bind) continue;
        if (!site.bind_is_plain()) {
          TRY(signal_site(file, text, site, false));
          continue;
        }
        const std::string_view target = (*site.bind)[0].name.text;
        if (target == unit) {
          TRY(signal_site(file, text, site, true));
          continue;
        }
        if (!scope_.index().units(target).empty()) continue;
        if (instance_may_be_of_unit(file, site, target)) TRY(signal_site(file, text, site, false));
      }
    }
    return {};
  }

  bool instance_may_be_of_unit(std::size_t file, const Site& site, std::string_view target) {
    const std::string& unit = renamed_.home.name;
    std::vector<std::string_view> modules;
    const auto& instantiations = scope_.index().tables().instantiations;
    std::optional<TextRange> declared;
    if (const scope::Analysis* analysis = scope_.analysis(file)) {
      if (const auto symbol = sites::nearest(analysis->semantics, site.instance->name.range.start, target)) {
        declared = analysis->semantics.symbols[*symbol].name_range;
      }
    }
    const auto file_id = scope_.file_id(file);
    const auto bind_at = site.instance->name.range.start;
    if (declared) {
      for (const auto& [module, edges] : instantiations) {
        for (const auto& edge : edges) {
          if (edge.file != file_id || !(edge.unit.range.start <= bind_at && bind_at < edge.unit.range.end)) continue;
          for (const auto& instance : edge.instances) {
            if (instance.name == target && instance.name_range.start == declared->start &&
                instance.name_range.end == declared->end) {
              modules.push_back(module);
            }
          }
        }
      }
    }
    if (modules.empty()) {
      for (const auto& [module, edges] : instantiations) {
        for (const auto& edge : edges) {
          for (const auto& instance : edge.instances) {
            if (instance.name == target) modules.push_back(module);
          }
        }
      }
    }
    return modules.empty() || std::ranges::find(modules, unit) != modules.end();
  }

  scope::Scope& scope_;
  Renamed renamed_;
  const std::vector<PositionEdits>& occurrences_;
  Implicit result_;
  std::map<std::size_t, std::size_t> entry_of_;  // file position -> its entry in the result
  std::map<std::size_t, vlog_parser::LineIndex> lines_;
  std::map<std::string, PortsEntry, std::less<>> ports_;
};

}  // namespace

std::optional<std::size_t> unique_module(const scope::Scope& scope, std::string_view name) {
  std::optional<std::size_t> found;
  std::size_t count = 0;
  for (const auto& def : scope.index().units(name)) {
    if (!def.is_instantiable()) continue;
    ++count;
    found = scope.position_of(def.file);
  }
  return count == 1 ? found : std::nullopt;
}

std::string describe(const scope::Scope& scope, std::size_t file, std::string_view text,
                     const ast::Instance& instance) {
  const vlog_parser::LineIndex lines(text);
  return fmt::format("`{}` at {}:{}", instance.name.text, scope.name_of(file),
                     lines.line_col(instance.name.range.start).line);
}

base::Result<Implicit> implicit_connections(scope::Scope& scope, const Target& target, std::string_view new_name,
                                            const std::vector<PositionEdits>& occurrence_edits) {
  const scope::Analysis* analysis = scope.analysis(target.file);
  if (!analysis || std::to_underlying(target.symbol) >= analysis->semantics.symbols.size()) return Implicit{};
  const auto& symbol = analysis->semantics.symbols[target.symbol];
  Renamed renamed{.old_name = target.name,
                  .new_name = std::string(new_name),
                  .home = home_of(analysis->semantics, symbol.scope),
                  .file = target.file,
                  .symbol = target.symbol,
                  .kind = symbol.kind};
  Walk walk(scope, std::move(renamed), occurrence_edits);
  TRY(walk.run(target));
  return std::move(walk).take();
}

base::Result<std::vector<PositionEdits>> combine(std::vector<PositionEdits> edits,
                                                 std::vector<PositionEdits> implicit) {
  for (PositionEdits& rewrites : implicit) {
    const auto entry = std::ranges::find(edits, rewrites.file, &PositionEdits::file);
    if (entry == edits.end()) {
      edits.push_back(std::move(rewrites));
    } else {
      std::ranges::move(rewrites.edits, std::back_inserter(entry->edits));
    }
  }
  std::ranges::stable_sort(edits, {}, &PositionEdits::file);
  for (PositionEdits& entry : edits) {
    std::ranges::stable_sort(entry.edits, [](const TextEdit& a, const TextEdit& b) {
      return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
    });
    for (std::size_t i = 1; i < entry.edits.size(); ++i) {
      const TextRange previous = entry.edits[i - 1].range, current = entry.edits[i].range;
      if (current.start < previous.end || (previous.empty() && current.empty() && previous.start == current.start)) {
        return base::fail(std::string("two rewrites of one connection overlap; the rename was abandoned."));
      }
    }
  }
  return edits;
}

}  // namespace vlog_refactor::rename::connections
