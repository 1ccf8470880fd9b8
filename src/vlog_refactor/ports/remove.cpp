#include "vlog_refactor/ports/remove.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/list.hpp"
#include "vlog_refactor/ports/plan.hpp"
#include "vlog_refactor/refusal.hpp"
#include "vlog_refactor/rename/sites.hpp"
#include "vlog_refactor/rename/warnings.hpp"

namespace vlog_refactor::ports::remove {

using vlog_parser::Kw;
using vlog_semantic::SymbolId;
using vlog_semantic::SymbolKind;

namespace {

constexpr std::string_view NoPortHere = "there is no module port at this position.";

bool has_direction(const ast::AnsiPort& port) { return port.direction != Kw::None; }
bool has_type(const ast::AnsiPort& port) { return port.net_type != Kw::None || !port.data_type.is_implicit(); }

std::string directive_refusal(std::string_view element, std::string_view place) {
  return fmt::format(
      "a compiler directive stands between `{}` and the comma that goes with it in {}, so removing it would break "
      "the list in some configuration; no edits were made.",
      element, place);
}

// `(input a, output [7:0] b, c)`: `c` takes `b`'s direction and type, so removing `b` must leave them to `c`.
base::Result<std::vector<TextEdit>> ansi_removal(const ast::ModuleDecl& module,
                                                 std::span<const find::DeclaredPort> declared, std::size_t index,
                                                 std::string_view port) {
  std::vector<const ast::AnsiPort*> parsed;
  for (const ast::AnsiPort& element : ast::parsed(module.ports.ansi)) parsed.push_back(&element);
  if (parsed.size() != declared.size() || index + 1 >= parsed.size()) return std::vector<TextEdit>{};
  const ast::AnsiPort& removed = *parsed[index];
  const ast::AnsiPort& next = *parsed[index + 1];
  if (has_direction(next) || (!has_direction(removed) && !has_type(removed))) return std::vector<TextEdit>{};
  if (has_type(next)) {
    if (!has_direction(removed)) return std::vector<TextEdit>{};
    return base::fail(fmt::format(
        "`{}` takes its direction from `{}`, so removing `{}` would change it; write `{}`'s direction first.",
        next.name.text, port, port, next.name.text));
  }
  // Only the name and its comma go; the head stays for the port after it.
  return std::vector<TextEdit>{{{removed.name.range.start, next.name.range.start}, ""}};
}

std::vector<TextRange> spans_of(std::span<const find::DeclaredPort> declared) {
  std::vector<TextRange> spans;
  for (const find::DeclaredPort& port : declared) spans.push_back(port.range);
  return spans;
}

// The start of the line break at the offset, a CR LF's included.
std::uint32_t break_start(std::string_view text, std::uint32_t at) {
  return at > 0 && text[at - 1] == '\r' ? at - 1 : at;
}

// `u (x, y, )`: the comma after the last element and the blanks that came with it. A line break before the `)`
// stays, and so do the comments after the comma (`y, // last`), whose line the empty place then followed; where
// anything else stands in the empty place, only the comma goes.
base::Result<std::vector<TextEdit>> empty_place_removal(std::string_view text, TextRange last) {
  const list::CommaAt comma = list::comma_after(text, last.end);
  if (!comma.is_comma) return base::fail(std::string("tarvex lost track of the element it was removing."));
  const TextEdit comma_only{{comma.offset, comma.offset + 1}, ""};
  std::uint32_t at = comma.offset + 1;
  bool commented = false;
  for (;;) {
    while (at < text.size() && base::is_blank(text[at])) ++at;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("//")) {
      const std::size_t line_end = text.find('\n', at);
      at = line_end == std::string_view::npos ? text.size() : break_start(text, line_end);
    } else if (rest.starts_with("/*") && rest.find("*/", 2) != std::string_view::npos) {
      at += rest.find("*/", 2) + 2;
    } else {
      break;
    }
    commented = true;
  }
  std::optional<std::uint32_t> first_break, last_break;
  for (; at < text.size() && base::is_space(text[at]); ++at) {
    if (text[at] != '\n') continue;
    if (!first_break) first_break = break_start(text, at);
    last_break = break_start(text, at);
  }
  if (at >= text.size() || text[at] != ')') return std::vector<TextEdit>{comma_only};
  if (!commented) return std::vector<TextEdit>{{{comma.offset, last_break.value_or(at)}, ""}};
  std::vector<TextEdit> edits{comma_only};
  if (first_break && *first_break < *last_break) edits.push_back({{*first_break, *last_break}, ""});
  return edits;
}

// `u (x, y)` for the last of the module's ports: its entry goes, and no other moves. What stands in it is said, unless
// it is the port's own name or the empty place that adding the port leaves where no such signal is seen.
base::Result<void> cut_last_positional(std::string_view text, const base::Path& path, std::string_view file_name,
                                       const vlog_parser::LineIndex& lines, const ast::Instance& instance,
                                       std::string_view port, Disconnections& result, std::vector<Warning>& warnings) {
  const std::vector<TextRange> spans = list::connection_spans(instance);
  const std::string place = fmt::format("the connection list of `{}`", instance.name.text);
  std::vector<TextEdit> edits;
  std::string_view written;
  if (instance.connections.back().comma()) {
    edits = TRY(empty_place_removal(text, spans.back()));
  } else {
    const TextRange range = spans.back();
    written = text.substr(range.start, range.end - range.start);
    edits = TRY(list::remove_element(text, spans, spans.size() - 1));
  }
  if (list::crosses_directive(edits, list::directive_ranges(instance.directives))) {
    return base::fail(directive_refusal(written.empty() ? std::string_view(",") : written, place));
  }
  if (!written.empty() && written != port) {
    const std::uint32_t line = lines.line_col(spans.back().start).line;
    warnings.push_back(
        note_at(path, {line}, fmt::format("`{}` at {}:{} was deleted with the port.", written, file_name, line)));
  }
  std::ranges::move(edits, std::back_inserter(result.edits));
  ++result.count;
  return {};
}

}  // namespace

base::Result<PortAt> port_at(ast::List<ast::Item> items, std::uint32_t offset) {
  std::optional<std::string> name;
  find::module_at(items, offset, name);
  if (!name) return base::fail(std::string(NoPortHere));
  const auto found = find::find_module(items, *name);
  if (!found) return base::fail(std::string(NoPortHere));
  const std::vector<find::DeclaredPort> declared = find::declared_ports(found->declaration->ports);
  for (const find::DeclaredPort& port : declared) {
    if (port.range.start <= offset && offset < port.range.end) return PortAt{*name, port.name};
  }
  std::optional<std::string_view> remembered;
  for (const ast::Item& item : found->declaration->items) {
    const auto* decl = item.get_if<ast::PortDecl>();
    if (!decl) continue;
    for (const ast::Declarator& declarator : decl->declarators) {
      if (declarator.range.contains(offset) || declarator.name.range.contains(offset)) {
        remembered = declarator.name.text;
      }
    }
  }
  if (remembered && std::ranges::any_of(declared, [&](const find::DeclaredPort& p) { return p.name == *remembered; })) {
    return PortAt{*name, std::string(*remembered)};
  }
  return base::fail(std::string(NoPortHere));
}

base::Result<std::vector<TextEdit>> header_removal(std::string_view text, const ast::ModuleDecl& module,
                                                   std::span<const find::DeclaredPort> declared, std::size_t index,
                                                   std::string_view port) {
  const std::string place = fmt::format("`{}`'s port list", module.name.text);
  std::vector<TextEdit> edits;
  if (module.ports.kind == ast::PortListKind::Ansi) edits = TRY(ansi_removal(module, declared, index, port));
  if (edits.empty()) edits = TRY(list::remove_element(text, spans_of(declared), index));
  if (list::crosses_directive(edits, list::directive_ranges(module.ports.directives))) {
    return base::fail(directive_refusal(port, place));
  }
  if (module.ports.kind != ast::PortListKind::NonAnsi) return edits;
  for (const ast::Item& item : module.items) {
    const auto* decl = item.get_if<ast::PortDecl>();
    if (!decl) continue;
    const auto at = std::ranges::find(decl->declarators, port, [](const ast::Declarator& d) { return d.name.text; });
    if (at == decl->declarators.end()) continue;
    if (decl->declarators.size() == 1) {
      edits.push_back({list::whole_line(text, item.range), ""});
      return edits;
    }
    std::vector<TextRange> spans;
    for (const ast::Declarator& declarator : decl->declarators) {
      spans.push_back(declarator.range);
    }
    std::ranges::move(TRY(list::remove_element(text, spans, at - decl->declarators.begin())),
                      std::back_inserter(edits));
    return edits;
  }
  return base::fail(fmt::format("`{}` has no declaration in the body of `{}`.", port, module.name.text));
}

std::vector<std::string> body_uses_in(std::string_view text, const vlog_semantic::Semantics& semantics,
                                      const ast::ModuleDecl& module, TextRange module_range, std::string_view port,
                                      std::span<const TextEdit> edits,
                                      base::FunctionRef<bool(std::string_view module)> may_bind) {
  const auto in_module = [&](std::uint32_t offset) {
    return module_range.start <= offset && offset < module_range.end;
  };
  std::optional<SymbolId> symbol;
  for (const SymbolId id : semantics.symbols_named(port)) {
    const vlog_semantic::Symbol& candidate = semantics.symbols[id];
    if (candidate.kind == SymbolKind::Port && in_module(candidate.name_range.start)) {
      if (!symbol || std::to_underlying(id) < std::to_underlying(*symbol)) symbol = id;
    }
  }
  if (!symbol) return {};
  std::vector<std::uint32_t> offsets;
  for (const vlog_semantic::ReferenceId id : semantics.references_of(*symbol)) {
    const TextRange range = semantics.references[id].range;
    if (!in_module(range.start) || range.end > module_range.end) continue;
    const bool removed = std::ranges::any_of(
        edits, [&](const TextEdit& edit) { return edit.range.start <= range.start && range.end <= edit.range.end; });
    if (!removed) offsets.push_back(range.start);
  }
  find::walk_instantiations(module.items, [&](const ast::Instantiation& instantiation, bool) {
    for (const ast::Instance& instance : instantiation.instances) {
      if (instance.ordered) continue;
      bool shorthand = false;
      bool named = false;
      bool wildcard = false;
      for (const ast::Connection& connection : ast::parsed(instance.connections)) {
        wildcard = wildcard || connection.is_wildcard();
        if (connection.name.text == port) {
          named = true;
          shorthand = shorthand || connection.value() == nullptr;
        }
      }
      const bool uses = shorthand || (wildcard && !named && may_bind(instantiation.module_name.text));
      if (uses && rename::sites::nearest(semantics, instance.name.range.start, port) == symbol) {
        offsets.push_back(instance.name.range.start);
      }
    }
  });
  std::ranges::sort(offsets);
  const vlog_parser::LineIndex lines(text);
  std::vector<std::string> listed;
  for (const std::uint32_t offset : offsets) {
    std::string line = std::to_string(lines.line_col(std::min<std::uint32_t>(offset, text.size())).line);
    if (std::ranges::find(listed, line) == listed.end()) listed.push_back(std::move(line));
  }
  return listed;
}

bool may_bind_in(scope::Scope& scope, std::string_view module, std::string_view port) {
  const auto located = find::locate_module(scope, find::Named{std::string(module)});
  if (!located) return true;
  const auto found = find::find_module(scope.tree(located->file).file->items, located->name);
  if (!found) return true;
  const std::vector<find::DeclaredPort> declared = find::declared_ports(found->declaration->ports);
  return std::ranges::any_of(declared, [&](const find::DeclaredPort& p) { return p.name == port; });
}

base::Result<Disconnections> disconnections_in(std::string_view text, const base::Path& path,
                                               std::string_view file_name, ast::List<ast::Item> items,
                                               std::string_view module, std::string_view port, std::size_t index,
                                               std::vector<Warning>& warnings) {
  const vlog_parser::LineIndex lines(text);
  const auto line_of = [&](std::uint32_t offset) {
    return lines.line_col(std::min<std::uint32_t>(offset, text.size())).line;
  };
  Disconnections result;
  base::Result<void> outcome;
  find::walk_instantiations(items, [&](const ast::Instantiation& instantiation, bool) {
    if (!outcome || instantiation.module_name.text != module) return;
    for (const ast::Instance& instance : instantiation.instances) {
      if (instance.ordered) {
        if (instance.connections.empty()) continue;
        if (connection_names(instance).size() == index + 1) {
          outcome = cut_last_positional(text, path, file_name, lines, instance, port, result, warnings);
          if (!outcome) return;
          continue;
        }
        outcome = base::fail(fmt::format(
            "`{}` in {} connects `{}`'s ports by position; dropping one would silently re-bind the rest, so tarvex "
            "made no edits — give it named connections first.",
            instance.name.text, file_name, module));
        return;
      }
      std::optional<std::size_t> index;
      bool wildcard = false;
      for (std::size_t at = 0; at < instance.connections.size(); ++at) {
        const auto& element = instance.connections[at];
        if (element.raw()) continue;
        wildcard = wildcard || element.value.is_wildcard();
        if (!index && element.value.name.text == port) index = at;
      }
      if (!index) {
        if (wildcard) {
          const std::uint32_t line = line_of(instance.name.range.start);
          warnings.push_back(note_at(
              path, {line},
              fmt::format("`{}` at {}:{} connects with `.*`, so nothing was removed there; the signal it bound `{}` to "
                          "may now be unused.",
                          instance.name.text, file_name, line, port)));
        }
        continue;
      }
      const TextRange range = instance.connections[*index].value.range;
      const bool cuts = range.end > text.size() || !base::is_char_boundary(text, range.start) ||
                        !base::is_char_boundary(text, range.end);
      const std::string_view written = cuts ? std::string_view() : text.substr(range.start, range.end - range.start);
      const std::string p(port);
      if (written != "." + p + "(" + p + ")" && written != "." + p + "()" && written != "." + p) {
        const std::uint32_t line = line_of(range.start);
        warnings.push_back(
            note_at(path, {line}, fmt::format("`{}` at {}:{} was deleted with the port.", written, file_name, line)));
      }
      auto edits = list::remove_element(text, list::connection_spans(instance), *index);
      if (!edits) {
        outcome = base::fail(edits.error());
        return;
      }
      if (list::crosses_directive(*edits, list::directive_ranges(instance.directives))) {
        outcome =
            base::fail(directive_refusal(written, fmt::format("the connection list of `{}`", instance.name.text)));
        return;
      }
      std::ranges::move(*edits, std::back_inserter(result.edits));
      ++result.count;
    }
  });
  TRY(std::move(outcome));
  return result;
}

}  // namespace vlog_refactor::ports::remove

namespace vlog_refactor::ports {

base::Result<Removal> removal(std::span<const scope::Source> sources, const base::Path& path, std::uint32_t offset,
                              scope::KnownFacts* known) {
  scope::Scope scope = scope::Scope::build(sources, known);
  return removal(scope, path, offset);
}

base::Result<Removal> removal(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  const auto file = scope.index_of(path);
  if (!file) return base::fail(find::not_in_scope(path));
  const remove::PortAt at = TRY(remove::port_at(scope.tree(*file).file->items, offset));
  const find::LocatedModule located = TRY(find::locate_module(scope, find::Named{at.module}));
  if (located.file != *file) {
    const std::string files[] = {scope.name_of(*file), scope.name_of(located.file)};
    return base::fail(declared_in_several(at.module, files, "which module's ports these are"));
  }
  const std::string_view text = scope.text(*file);
  const auto found = find::find_module(scope.tree(*file).file->items, at.module);
  if (!found) return base::fail(fmt::format("tarvex can no longer find the declaration of `{}`.", at.module));
  const std::vector<find::DeclaredPort> declared = find::declared_ports(found->declaration->ports);
  const auto port = std::ranges::find(declared, at.port, &find::DeclaredPort::name);
  if (port == declared.end()) return base::fail(fmt::format("`{}` has no port named `{}`.", at.module, at.port));
  const std::size_t index = port - declared.begin();
  std::vector<TextEdit> header = TRY(remove::header_removal(text, *found->declaration, declared, index, at.port));

  const std::string file_name = scope.name_of(*file);
  if (const scope::Analysis* analysis = scope.analysis(*file)) {
    const std::vector<std::string> uses =
        remove::body_uses_in(text, analysis->semantics, *found->declaration, found->range, at.port, header,
                             [&](std::string_view module) { return remove::may_bind_in(scope, module, at.port); });
    if (!uses.empty()) {
      return base::fail(fmt::format("`{}` is still used inside `{}` at {}:{}; remove those uses first.", at.port,
                                    at.module, file_name, base::join(uses, ", ")));
    }
  }

  Plan plan;
  plan.add(*file, std::move(header));
  for (std::size_t position = 0; position < scope.size(); ++position) {
    const std::string_view position_text = scope.text(position);
    if (!position_text.contains(at.module)) continue;
    // Of the other files that may instantiate the module, none keeps its tree: there may be hundreds.
    std::optional<vlog_parser::TolerantParse> parsed;
    if (position != *file) parsed = vlog_parser::parse_source_tolerant(position_text);
    remove::Disconnections cut = TRY(remove::disconnections_in(
        position_text, scope.path(position), scope.name_of(position),
        parsed ? parsed->file.items : scope.tree(position).file->items, at.module, at.port, index, plan.warnings));
    plan.count += cut.count;
    plan.add(position, std::move(cut.edits));
  }

  std::vector<std::size_t> edited;
  for (const PositionEdits& entry : plan.edits) edited.push_back(entry.file);
  std::ranges::sort(edited);
  for (const std::size_t position : edited) {
    rename::warnings::FileScan scan;
    const std::string name = scope.name_of(position);
    for (const rename::warnings::ArgumentSite& site :
         rename::warnings::macro_argument_sites_with(scope.files(), position, at.port, scan)) {
      plan.warnings.push_back(note_at(
          scope.path(position), {site.line},
          fmt::format("`{}` appears in the arguments of the macro invocation `{}` at {}:{}; a macro invocation is one "
                      "opaque token to tarvex, so nothing was removed there and that expansion now names a port `{}`'s "
                      "module no longer has.",
                      at.port, site.macro, name, site.line, at.port)));
    }
    for (const rename::warnings::DefineSite& site :
         rename::warnings::define_sites_with(scope, position, at.port, scan)) {
      if (site.kind != rename::warnings::DefineSite::Kind::Spelled) continue;
      plan.warnings.push_back(
          note_at(scope.path(position), {site.line},
                  fmt::format("`{}` appears in the body of macro `{}` at {}:{}; tarvex does not preprocess, so that "
                              "body still names the removed port.",
                              at.port, site.macro, name, site.line)));
    }
  }

  std::vector<std::string> names;
  for (std::size_t at_index = 0; at_index < declared.size(); ++at_index) {
    if (at_index != index) names.push_back(declared[at_index].name);
  }
  for (const PositionEdits& entry : plan.edits) {
    Shape expected = shape(scope.text(entry.file), at.module);
    if (entry.file == *file) expected.ports = names;
    for (Shape::Instance& instance : expected.instances) {
      const bool by_position = std::ranges::all_of(instance.connections, &std::string::empty);
      if (by_position && instance.connections.size() == index + 1) instance.connections.pop_back();
      std::erase(instance.connections, at.port);
    }
    plan.expected.emplace_back(entry.file, std::move(expected));
  }
  const std::size_t count = plan.count;
  const std::string description = fmt::format("removing port `{}` from `{}`", at.port, at.module);
  Finished finished = TRY(finish(scope, std::move(plan), at.module, description));
  return Removal{std::move(finished.edit), at.port, count};
}

base::Result<RefactorEdit> remove_port(std::span<const scope::Source> sources, const base::Path& path,
                                       std::uint32_t offset) {
  return TRY(removal(sources, path, offset)).edit;
}

}  // namespace vlog_refactor::ports
