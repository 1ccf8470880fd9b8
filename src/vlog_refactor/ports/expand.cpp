#include "vlog_refactor/ports/expand.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/list.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::ports::expand {

using vlog_semantic::SymbolKind;

namespace {

std::string does_not_parse(std::string_view file_name, std::span<const vlog_parser::ParseDiagnostic> diagnostics) {
  return fmt::format("{} does not parse ({} at line {}), so tarvex will not expand a `.*` in it.", file_name,
                     diagnostics.front().message, diagnostics.front().line);
}

}  // namespace

std::string directives_refusal(std::string_view owner, std::string_view list) {
  return fmt::format(
      "`{}`'s {} carries compiler directives, so which ports `.*` binds depends on the configuration; tarvex does not "
      "preprocess, so it made no edits.",
      owner, list);
}

base::Result<WildcardAt> wildcard_at(ast::List<ast::Item> items, std::uint32_t offset) {
  const propagate::InstanceAt at = TRY(propagate::instance_at(items, offset, "expand"));
  const ast::Instance& instance = *at.instance;
  if (at.in_bind) {
    return base::fail(fmt::format(
        "`{}` is instantiated by a `bind` directive, where `.*` binds in the target's scope rather than in this one; "
        "tarvex does not expand it there.",
        instance.name.text));
  }
  if (instance.ordered) {
    return base::fail(fmt::format("`{}` connects `{}`'s ports by position; there is no `.*` to expand.",
                                  instance.name.text, at.instantiation->module_name.text));
  }
  std::size_t stars = 0;
  std::size_t star = 0;
  for (std::size_t index = 0; index < instance.connections.size(); ++index) {
    const auto& element = instance.connections[index];
    if (!element.raw() && element.value.is_wildcard()) {
      if (stars++ == 0) star = index;
    }
  }
  if (stars == 0) return base::fail(fmt::format("`{}` writes no `.*` to expand.", instance.name.text));
  if (stars > 1) {
    return base::fail(fmt::format("`{}` writes `.*` {} times, which is illegal; tarvex will not guess what it means.",
                                  instance.name.text, stars));
  }
  return WildcardAt{at, star};
}

base::Result<std::vector<std::string>> unconnected_in(std::string_view file_name,
                                                      std::span<const vlog_parser::ParseDiagnostic> diagnostics,
                                                      ast::List<ast::Item> items, std::string_view module,
                                                      const ast::Instance& instance) {
  if (!diagnostics.empty()) return base::fail(does_not_parse(file_name, diagnostics));
  const auto found = find::find_module(items, module);
  if (!found) return base::fail(fmt::format("tarvex can no longer find the declaration of `{}`.", module));
  if (!found->declaration->ports.directives.empty()) return base::fail(directives_refusal(module, "port list"));
  std::vector<std::string> bound;
  for (find::DeclaredPort& port : find::declared_ports(found->declaration->ports)) {
    if (!list::connects(instance, port.name)) bound.push_back(std::move(port.name));
  }
  return bound;
}

Written written(scope::Scope& scope, std::size_t file, std::uint32_t offset, std::span<const std::string> bound) {
  Written result;
  const scope::Analysis* analysis = scope.analysis(file);
  for (const std::string& port : bound) {
    bool is_bound = false;
    if (analysis) {
      const auto symbol = rename::sites::nearest(analysis->semantics, offset, port);
      // An interface instance binds to an interface port of the same name as a net does.
      is_bound = symbol && std::to_underlying(*symbol) < analysis->semantics.symbols.size() &&
                 vlog_semantic::is_any_of(analysis->semantics.symbols[*symbol].kind, SymbolKind::Port, SymbolKind::Net,
                                          SymbolKind::Var, SymbolKind::Instance);
    }
    const std::string_view space = instantiate::ends_escaped(port) ? " " : "";
    result.connections.push_back(is_bound ? fmt::format(".{}{}({}{})", port, space, port, space)
                                          : fmt::format(".{}{}()", port, space));
    if (!is_bound) result.unbound.push_back(port);
  }
  return result;
}

std::vector<TextEdit> replacement(std::string_view text, std::uint32_t gap_start, TextRange star,
                                  std::span<const std::string> connections) {
  if (connections.empty()) return {};
  const bool broken = gap_start <= star.start && star.start <= text.size() &&
                      text.substr(gap_start, star.start - gap_start).contains('\n');
  const std::string piece =
      broken ? std::string(line_break(text)) + list::line_indent(text, star.start) : std::string(" ");
  const std::string separator = "," + piece;
  const list::LineEnd end = list::after_same_line_comments(text, star.end);
  if (connections.size() == 1 || end.offset == star.end) {
    return {TextEdit{star, base::join(connections, separator)}};
  }
  std::uint32_t at = end.offset;
  std::string rest_piece = piece;
  if (end.line_comment) {
    // A line comment must not swallow the connections after it: they start on the next line.
    if (at > 0 && text[at - 1] == '\r') --at;
    if (!broken) rest_piece = std::string(line_break(text)) + list::line_indent(text, star.start);
  }
  return {TextEdit{star, connections.front() + ","},
          TextEdit{{at, at}, rest_piece + base::join(connections.subspan(1), separator)}};
}

Warning unbound_warning(std::string_view text, const base::Path& path, std::string_view file_name,
                        std::span<const std::string> unbound, const ast::Instance& instance) {
  std::vector<std::string> quoted;
  for (const std::string& name : unbound) quoted.push_back(fmt::format("`{}`", name));
  const vlog_parser::LineIndex lines(text);
  const std::uint32_t line = lines.line_col(std::min<std::uint32_t>(instance.name.range.start, text.size())).line;
  const std::string_view pronoun = unbound.size() == 1 ? "it" : "them";
  return note_at(path, {line},
                 fmt::format("no net, variable or port named {} is declared where `{}` is instantiated ({}:{}), so "
                             "`.*` never bound {} — tarvex wrote {} unconnected.",
                             base::join(quoted, ", "), instance.name.text, file_name, line, pronoun, pronoun));
}

}  // namespace vlog_refactor::ports::expand

namespace vlog_refactor::ports {

namespace ast = vlog_parser::ast;

base::Result<Expansion> expansion(std::span<const scope::Source> sources, const base::Path& path,
                                  std::uint32_t offset) {
  scope::Scope scope = scope::Scope::build(sources);
  return expansion(scope, path, offset);
}

base::Result<Expansion> expansion(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  const auto file = scope.index_of(path);
  if (!file) return base::fail(find::not_in_scope(path));
  const std::string_view text = scope.text(*file);
  const scope::Tree parse = scope.tree(*file);
  const std::string file_name = scope.name_of(*file);
  if (!parse.diagnostics.empty()) {
    return base::fail(fmt::format("{} does not parse ({} at line {}), so tarvex will not expand a `.*` in it.",
                                  file_name, parse.diagnostics.front().message, parse.diagnostics.front().line));
  }
  const expand::WildcardAt wildcard = TRY(expand::wildcard_at(parse.file->items, offset));
  const ast::Instance& instance = *wildcard.at.instance;
  if (!instance.directives.empty()) {
    return base::fail(expand::directives_refusal(instance.name.text, "connection list"));
  }
  const find::LocatedModule located =
      TRY(find::locate_module(scope, find::Named{std::string(wildcard.at.instantiation->module_name.text)}));
  const scope::Tree declaring = scope.tree(located.file);
  const std::vector<std::string> bound = TRY(expand::unconnected_in(scope.name_of(located.file), declaring.diagnostics,
                                                                    declaring.file->items, located.name, instance));
  if (bound.empty()) {
    return base::fail(fmt::format("`{}` already connects every port `{}` declares, so its `.*` binds nothing.",
                                  instance.name.text, located.name));
  }
  const expand::Written written = expand::written(scope, *file, instance.name.range.start, bound);
  const std::vector<TextRange> spans = list::connection_spans(instance);
  const list::Found open =
      list::conn_list_open(text, instance.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
  if (!open.found) {
    return base::fail(fmt::format("tarvex cannot find the parentheses of `{}`'s connection list.", instance.name.text));
  }
  if (wildcard.star >= spans.size()) return base::fail(std::string("tarvex lost track of the `.*` it was expanding."));
  const std::uint32_t gap_start = wildcard.star == 0 ? open.offset + 1 : spans[wildcard.star - 1].end;

  Plan plan;
  plan.add(*file, expand::replacement(text, gap_start, spans[wildcard.star], written.connections));
  if (!written.unbound.empty()) {
    plan.warnings.push_back(expand::unbound_warning(text, scope.path(*file), file_name, written.unbound, instance));
  }
  std::vector<std::string> connections;
  for (const std::string& name : connection_names(instance)) {
    if (name == "*") {
      std::ranges::copy(bound, std::back_inserter(connections));
    } else {
      connections.push_back(name);
    }
  }
  plan.expected.emplace_back(
      *file, propagate::expected_shape(text, located.name, wildcard.at.position, std::move(connections)));
  plan.count = 1;
  const std::string description = fmt::format("expanding the `.*` of `{}`", instance.name.text);
  Finished finished = TRY(finish(scope, std::move(plan), located.name, description));
  return Expansion{std::move(finished.edit), written.connections.size()};
}

base::Result<RefactorEdit> expand_wildcard(std::span<const scope::Source> sources, const base::Path& path,
                                           std::uint32_t offset) {
  return TRY(expansion(sources, path, offset)).edit;
}

}  // namespace vlog_refactor::ports
