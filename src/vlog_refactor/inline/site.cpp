#include "vlog_refactor/inline/site.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/walk.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::inlining {

using vlog_parser::Kw;

namespace {

std::string trimmed(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size() || !base::is_char_boundary(text, range.start) ||
      !base::is_char_boundary(text, range.end)) {
    return {};
  }
  return std::string(base::trim(text.substr(range.start, range.end - range.start)));
}

constexpr std::string_view ByPosition =
    "the instantiation connects its ports by position, so tarvex cannot tell which port each expression is for; "
    "convert to named connections first.";
constexpr std::string_view Directives =
    "the instantiation's list carries compiler directives, and tarvex does not evaluate one, so it cannot tell which "
    "connections are really written.";

// Whether an instantiation under `offset` stands somewhere inside `item`, a generate construct among them.
bool holds_instantiation_at(const ast::Item& item, std::uint32_t offset) {
  if (item.is<ast::Instantiation>()) return true;
  bool found = false;
  ast::for_each_child_item(item, [&](const ast::Item& child) {
    if (!found && child.range.start <= offset && offset <= child.range.end)
      found = holds_instantiation_at(child, offset);
  });
  return found;
}

base::Result<std::vector<site::Binding>> bindings_of(std::string_view text, const ast::Instance& instance) {
  std::vector<site::Binding> bindings;
  if (instance.ordered) {
    if (!instance.connections.empty()) return base::fail(std::string(ByPosition));
    return bindings;
  }
  if (!instance.directives.empty()) return base::fail(std::string(Directives));
  for (const ast::Connection& connection : ast::parsed(instance.connections)) {
    if (connection.is_positional()) return base::fail(std::string(ByPosition));
    if (connection.is_wildcard()) {
      return base::fail(std::string(
          "the instantiation connects its ports with `.*`, which names no port at all; expand `.*` first (tarvex: "
          "expand `.*`)."));
    }
    const std::string port(connection.name.text);
    if (!connection.value()) {
      bindings.push_back({port, site::Name{port}});
    } else if (connection.value()->is<ast::Ident>()) {
      bindings.push_back({port, site::Name{trimmed(text, connection.value()->range)}});
    } else if (connection.value()->is<ast::Number, ast::StringLit>()) {
      bindings.push_back({port, site::Literal{trimmed(text, connection.value()->range)}});
    } else if (connection.value()->is<ast::EmptyExpr>()) {
      bindings.push_back({port, site::Unconnected{}});
    } else {
      const std::string value = trimmed(text, connection.value()->range);
      return base::fail(fmt::format(
          "`.{0}({1})` connects a port to an expression rather than to a name, and tarvex substitutes the connected "
          "name wherever the port is used; connect `.{0}({1})` to a named wire first.",
          port, value));
    }
  }
  return bindings;
}

base::Result<std::vector<std::pair<std::string, std::string>>> overrides_of(std::string_view text,
                                                                            const ast::ParamAssignments* params) {
  std::vector<std::pair<std::string, std::string>> overrides;
  if (!params) return overrides;
  if (!params->directives.empty()) return base::fail(std::string(Directives));
  for (const ast::Connection& connection : ast::parsed(params->connections)) {
    if (connection.is_positional() || connection.is_wildcard()) {
      return base::fail(std::string(
          "the instantiation overrides its parameters by position, so tarvex cannot tell which parameter each value "
          "is for; convert to named connections first."));
    }
    const std::string name(connection.name.text);
    const std::string value = connection.value() ? trimmed(text, connection.value()->range) : name;
    if (value.empty()) {
      return base::fail(fmt::format("`.{}()` overrides `{}` with nothing at all; give it a value first.", name, name));
    }
    overrides.emplace_back(name, value);
  }
  return overrides;
}

std::string indent_before(std::string_view text, std::uint32_t start) {
  if (start > text.size() || !base::is_char_boundary(text, start)) return {};
  std::uint32_t line = start;
  while (line > 0 && text[line - 1] != '\n') --line;
  std::string indent;
  for (std::uint32_t at = line; at < start && (text[at] == ' ' || text[at] == '\t'); ++at) indent += text[at];
  return indent;
}

}  // namespace

std::string not_in_scope(const base::Path& path) {
  return fmt::format("{} is not one of the files tarvex was given.", scope::display(path));
}

base::Result<void> parses(std::span<const vlog_parser::ParseDiagnostic> diagnostics, std::string_view shown) {
  if (diagnostics.empty()) return {};
  return base::fail(fmt::format("{} does not parse ({} at line {}), so tarvex will not inline through it.", shown,
                                diagnostics.front().message, diagnostics.front().line));
}

base::Result<vlog_parser::TolerantParse> parsed(std::string_view text, std::string_view shown) {
  vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  TRY(parses(parse.diagnostics, shown));
  return parse;
}

std::optional<std::string> timescale(std::string_view text) {
  std::optional<std::string> last;
  for (std::string_view line : base::split(text, '\n')) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (base::trim(line).starts_with("`timescale")) last = base::join(base::split_at_white_space(line), " ");
  }
  return last;
}

base::Result<void> same_timescale(std::string_view instantiating, std::string_view declaring, std::string_view module) {
  const auto inner = timescale(declaring);
  const auto outer = timescale(instantiating);
  if (inner == outer) return {};
  return base::fail(fmt::format(
      "`{}` is compiled under `{}` and the file it would be inlined into under `{}`, and a `timescale` changes what "
      "every delay in the body means; no edits were made.",
      module, inner.value_or("no `timescale"), outer.value_or("no `timescale")));
}

base::Result<std::optional<InlineSite>> inline_site(std::string_view text, std::uint32_t offset,
                                                    std::string_view shown) {
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  return inline_site_in(parse.file.items, parse.diagnostics, text, offset, shown);
}

base::Result<std::optional<InlineSite>> inline_site_in(ast::List<ast::Item> items,
                                                       std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                                                       std::string_view text, std::uint32_t offset,
                                                       std::string_view shown) {
  TRY(parses(diagnostics, shown));
  const std::optional<site::Site> site = TRY(site::Site::read(items, text, offset));
  if (!site) return std::optional<InlineSite>{};
  return std::optional<InlineSite>(
      InlineSite{site->module_name, site->instance_name, {site->module_name, std::string(site->enclosing->name.text)}});
}

}  // namespace vlog_refactor::inlining

namespace vlog_refactor::inlining::site {

base::Result<std::optional<Site>> Site::read(ast::List<ast::Item> items, std::string_view text, std::uint32_t offset) {
  const ast::Item* unit_item = nullptr;
  for (const ast::Item& item : items) {
    if (item.is<ast::ModuleDecl>() && item.range.contains(offset)) {
      unit_item = &item;
      break;
    }
  }
  if (!unit_item) return std::optional<Site>{};
  const ast::ModuleDecl& unit = *unit_item->get_if<ast::ModuleDecl>();
  const ast::Item* chosen = nullptr;
  for (const ast::Item& item : unit.items) {
    if (item.range.start <= offset && offset <= item.range.end) {
      chosen = &item;
      break;
    }
  }
  const auto* instantiation = chosen ? chosen->get_if<ast::Instantiation>() : nullptr;
  if (!instantiation) {
    if (!chosen || !holds_instantiation_at(*chosen, offset)) return std::optional<Site>{};
    return base::fail(std::string(
        "the instantiation stands inside a generate construct, and tarvex inlines only an instantiation among its "
        "module's own items; no edits were made."));
  }
  if (unit.keyword != Kw::Module && unit.keyword != Kw::Macromodule) {
    return base::fail(fmt::format(
        "the instantiation is written inside a `{}`, and tarvex inlines into a `module`; no edits were made.",
        vlog_parser::spelling(unit.keyword)));
  }
  if (instantiation->instances.size() != 1) {
    return base::fail(std::string(
        "the instantiation declares more than one instance, and each of them is a copy of the module's body; tarvex "
        "inlines one instance at a time."));
  }
  const ast::Instance& instance = instantiation->instances.front();
  if (!instance.dims.empty()) {
    return base::fail(fmt::format(
        "`{}` is an array of instances, which stands for as many copies of `{}` as its range has; tarvex inlines one "
        "instance.",
        instance.name.text, instantiation->module_name.text));
  }
  Site site;
  site.module_name = std::string(instantiation->module_name.text);
  site.instance_name = std::string(instance.name.text);
  site.indent = indent_before(text, chosen->range.start);
  site.bindings = TRY(bindings_of(text, instance));
  site.overrides = TRY(overrides_of(text, instantiation->params));
  site.enclosing = &unit;
  site.enclosing_range = unit_item->range;
  site.item_range = chosen->range;
  return std::optional<Site>(std::move(site));
}

base::Result<void> no_hierarchy(const scope::Scope& scope, const Site& site) {
  using vlog_parser::Sym;
  using vlog_parser::TokenKind;
  for (std::size_t file = 0; file < scope.size(); ++file) {
    const std::string_view text = scope.text(file);
    if (!rename::contains_word(text, site.instance_name)) continue;
    const auto tokens = vlog_parser::tokenize(text);
    if (!tokens) continue;
    const auto& list = tokens->tokens;
    for (std::size_t at = 0; at < list.size(); ++at) {
      if (!list[at].is(TokenKind::Ident) || tokens->text(list[at]) != site.instance_name) continue;
      const bool after = at + 1 < list.size() && list[at + 1].is(Sym::Dot);
      const bool before = at > 0 && (list[at - 1].is(Sym::Dot) || tokens->text(list[at - 1]) == "bind");
      if (after || before) {
        return base::fail(fmt::format(
            "`{}` is named as a scope of the design hierarchy in {}, and inlining it dissolves the scope that path "
            "walks through; no edits were made.",
            site.instance_name, scope.name_of(file)));
      }
    }
  }
  return {};
}

}  // namespace vlog_refactor::inlining::site
