#include "vlog_refactor/ports/add.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/list.hpp"

namespace vlog_refactor::ports::add {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;
using vlog_parser::Sym;
using vlog_parser::TokenKind;

namespace {

constexpr std::string_view ToBeConnected = "/* TODO: connect */";

std::string not_single(std::string_view text) {
  return fmt::format("`{}` is not a single ANSI port declaration.", text);
}

// A header that writes its ports on one line after the other keeps that form; the header's edits go here.
struct HeaderEdits {
  std::vector<TextEdit> edits;
  std::vector<std::string> names;
};

std::uint32_t last_start(const std::vector<TextEdit>& edits, std::uint32_t fallback) {
  return edits.empty() ? fallback : edits.back().range.start;
}

// The offset where a header's `(` of an empty or unreadable list is.
list::Found any_port_group(std::span<const vlog_parser::Token> tokens, std::uint32_t from) {
  return list::port_list_open(tokens, from);
}

// Where the header's new entry lands: after the port a caller will place it behind, else after the last one.
std::uint32_t landing(std::span<const find::DeclaredPort> declared, const Landing& land, std::uint32_t appended) {
  if (!land.after) return appended;
  const auto after = std::ranges::find(declared, *land.after, &find::DeclaredPort::name);
  return after == declared.end() ? appended : after->range.end;
}

base::Result<std::vector<TextEdit>> header_edits(std::string_view text, std::span<const vlog_parser::Token> tokens,
                                                 const ast::ModuleDecl& module,
                                                 std::span<const find::DeclaredPort> declared, const NewPort& port,
                                                 const Landing& land, const base::Path& path,
                                                 std::string_view file_name, std::vector<Warning>& warnings) {
  const std::uint32_t from = module.name.range.end;
  const std::string name_phrase = fmt::format("`{}`'s port list", module.name.text);
  const std::vector<Directive> header_directives = list_directives(module.ports.directives);
  std::vector<TextRange> spans;
  for (const find::DeclaredPort& declared_port : declared) spans.push_back(declared_port.range);
  const std::string_view eol = line_break(text);

  if (module.ports.kind == ast::PortListKind::None) {
    if (!module.imports.empty()) {
      return base::fail(fmt::format(
          "`{}` writes an `import` in its header and has no port list; write `()` first and tarvex will fill it in.",
          module.name.text));
    }
    const list::Found semi = list::header_semicolon(tokens, from);
    if (!semi.found) return base::fail(std::string("tarvex cannot find where this module's header ends."));
    return std::vector<TextEdit>{{{semi.offset, semi.offset}, fmt::format(" ({})", port.declaration)}};
  }
  const bool ansi = module.ports.kind == ast::PortListKind::Ansi && !declared.empty();
  const bool non_ansi = module.ports.kind == ast::PortListKind::NonAnsi && !declared.empty();
  std::vector<TextEdit> edits;
  const list::Found open = any_port_group(tokens, from);
  if (!ansi && !non_ansi) {
    if (!open.found) return base::fail(std::string("tarvex cannot find this module's port list."));
    edits = list::append_to_list(text, open, {}, port.declaration);
  } else {
    edits = list::append_to_list(text, open, spans, ansi ? port.declaration : list::spelled(port.name));
  }
  TRY(guard_conditionals(header_directives, landing(declared, land, last_start(edits, open.offset)), name_phrase, text,
                         path, file_name, warnings));
  if (!non_ansi) return edits;

  // The body declaration of a port named in a non-ANSI header.
  const ast::Item* last_port = nullptr;
  for (const ast::Item& item : module.items) {
    if (item.is<ast::PortDecl>()) last_port = &item;
  }
  std::uint32_t at = 0;
  std::string inserted;
  if (last_port) {
    at = list::after_same_line_comments(text, last_port->range.end).offset;
    inserted = fmt::format("{}{}{};", eol, list::line_indent(text, last_port->range.start), port.declaration);
  } else if (module.items.empty()) {
    const list::Found semi = list::header_semicolon(tokens, from);
    if (!semi.found) return base::fail(std::string("tarvex cannot find where this module's header ends."));
    at = semi.offset + 1;
    const std::uint32_t module_start = module.name.range.start;
    std::uint32_t line_start = module_start;
    while (line_start > 0 && text[line_start - 1] != '\n') --line_start;
    std::string indent;
    for (std::uint32_t c = line_start; c < text.size() && (text[c] == ' ' || text[c] == '\t'); ++c) indent += text[c];
    inserted = fmt::format("{}{}  {};", eol, indent, port.declaration);
  } else {
    const ast::Item& first = module.items.front();
    at = first.meta->leading_comments.empty() ? first.range.start : first.meta->leading_comments.front().range.start;
    inserted = fmt::format("{};{}{}", port.declaration, eol, list::line_indent(text, at));
  }
  TRY(guard_conditionals(body_directives(module.items), at, fmt::format("the body of `{}`", module.name.text), text,
                         path, file_name, warnings));
  edits.push_back({{at, at}, std::move(inserted)});
  return edits;
}

std::vector<std::uint32_t> ascending(std::vector<std::uint32_t> lines) {
  std::ranges::sort(lines);
  lines.erase(std::ranges::unique(lines).begin(), lines.end());
  return lines;
}

// The new connection of one instance, by the form of its list.
enum class Site : std::uint8_t { None, Named, Positional };

struct FileWork {
  std::vector<TextEdit> edits;
  std::vector<Warning> empty_lists;
  // Of the file's instances of the module, in order: how many were met, and the places of those connecting with `.*`
  // that are given the new port. Instance names repeat across modules, so places tell them apart.
  std::size_t instances = 0;
  std::vector<std::size_t> beside_wildcard;
  std::vector<std::string> todo_named, todo_positional;  // `u` (top.sv:3)
  std::vector<std::uint32_t> todo_named_lines, todo_positional_lines;
  std::size_t sites = 0;
  std::vector<check::Gaining> gaining;
};

base::Result<void> connect_instance(scope::Scope& scope, std::size_t file, std::string_view text,
                                    const vlog_parser::LineIndex& lines, const ast::Instance& instance,
                                    std::size_t declared_count, std::string_view module, const NewPort& port,
                                    std::string_view file_name, FileWork& work, std::vector<Warning>& warnings) {
  const base::Path& path = scope.path(file);
  const std::uint32_t line = lines.line_col(instance.range.start).line;
  const std::size_t place = work.instances++;
  Site site = Site::None;
  if (!instance.ordered) {
    bool wildcard = false;
    const ast::Connection* already = nullptr;
    for (const ast::Connection& connection : ast::parsed(instance.connections)) {
      wildcard = wildcard || connection.is_wildcard();
      if (connection.name.text == port.name) already = &connection;
    }
    // `.y(y)` written before the module had a port `y` is left as it is, and means that port from now on.
    if (already) {
      work.gaining.push_back({file, already->name.range});
      return {};
    }
    // `.*` binds the new port only to a signal of its name; without one the port would be left unbound, which
    // elaborates as an error, so it gets a connection of its own beside the `.*`.
    if (wildcard && find::name_visible(scope, file, instance.range.start, port.name)) return {};
    if (wildcard) work.beside_wildcard.push_back(place);
    site = Site::Named;
  } else {
    const std::size_t count = connection_names(instance).size();
    if (count == 0) {
      work.empty_lists.push_back(
          note_at(path, {line},
                  fmt::format("`{}` at {}:{} writes an empty connection list, so `{}` is left unconnected there.",
                              instance.name.text, file_name, line, port.name)));
      return {};
    }
    if (count != declared_count) {
      return base::fail(fmt::format(
          "`{}` in {} connects {} of `{}`'s {} port(s) by position, so tarvex cannot tell where a new one goes; give "
          "it named connections first.",
          instance.name.text, file_name, count, module, declared_count));
    }
    site = Site::Positional;
  }
  const bool visible = find::name_visible(scope, file, instance.range.start, port.name);
  const std::vector<TextRange> spans = list::connection_spans(instance);
  const list::Found open =
      list::conn_list_open(text, instance.range.end, !spans.empty(), spans.empty() ? 0 : spans.front().start);
  if (!open.found) return base::fail(missing_parens(instance.name.text, file_name));
  const std::string noted = fmt::format("`{}` ({}:{})", instance.name.text, file_name, line);
  std::string element;
  if (site == Site::Named) {
    element = fmt::format(".{}({})", list::spelled(port.name), visible ? list::spelled(port.name) : ToBeConnected);
    if (!visible) {
      work.todo_named.push_back(noted);
      work.todo_named_lines.push_back(line);
    }
  } else {
    element = visible ? list::spelled(port.name) : std::string();
    if (!visible) {
      work.todo_positional.push_back(noted);
      work.todo_positional_lines.push_back(line);
    }
  }
  // `u1 (a, )` already ends in an empty place: the positional slot to fill is after that comma.
  std::vector<TextEdit> edits = list::append_to_list(text, open, spans, element);
  TRY(guard_conditionals(list_directives(instance.directives), last_start(edits, open.offset),
                         fmt::format("the connection list of `{}`", instance.name.text), text, path, file_name,
                         warnings));
  std::ranges::move(edits, std::back_inserter(work.edits));
  ++work.sites;
  return {};
}

void expect_connected(Shape& shape, std::string_view port, std::span<const std::size_t> beside_wildcard) {
  for (std::size_t place = 0; place < shape.instances.size(); ++place) {
    Shape::Instance& instance = shape.instances[place];
    if (instance.connections.empty()) continue;
    const auto holds = [&](std::string_view name) {
      return std::ranges::find(instance.connections, name) != instance.connections.end();
    };
    if (holds(port)) continue;
    if (holds("*") && !std::ranges::binary_search(beside_wildcard, place)) continue;
    const bool named = std::ranges::any_of(instance.connections, [](const std::string& name) { return !name.empty(); });
    instance.connections.push_back(named ? std::string(port) : std::string());
  }
}

}  // namespace

base::Result<NewPort> read_declaration(std::string_view declaration) {
  const std::string_view trimmed = base::trim(declaration);
  if (trimmed.empty()) return base::fail(std::string("a port declaration cannot be empty."));
  const auto tokens = vlog_parser::tokenize(trimmed);
  if (!tokens) return base::fail(not_single(trimmed));
  for (const vlog_parser::Token& token : *tokens) {
    if (token.has_comments()) {
      return base::fail(std::string("a port declaration tarvex writes into a header must carry no comment."));
    }
  }
  for (const vlog_parser::Token& token : *tokens) {
    if (token.is(TokenKind::Directive) || token.is_macro()) {
      return base::fail(
          std::string("a port declaration tarvex writes into a header must contain no compiler directive or macro "
                      "call: tarvex does not preprocess."));
    }
  }
  const std::string probe = fmt::format("module __tarvex_port_probe ({});\nendmodule\n", trimmed);
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(probe);
  const ast::ModuleDecl* module =
      parse.file.items.size() == 1 ? parse.file.items.front().get_if<ast::ModuleDecl>() : nullptr;
  if (!parse.diagnostics.empty() || !module || module->ports.kind != ast::PortListKind::Ansi ||
      module->ports.ansi.size() != 1 || module->ports.ansi.front().raw() || !module->ports.directives.empty() ||
      !module->items.empty()) {
    return base::fail(not_single(trimmed));
  }
  const ast::ListElem<ast::AnsiPort>& element = module->ports.ansi.front();
  const ast::AnsiPort& port = element.value;
  // A comma after the one port is a list that lost its second element.
  if (port.name.text.empty() || element.comma()) return base::fail(not_single(trimmed));
  if (port.direction == Kw::None) {
    return base::fail(fmt::format(
        "`{}` does not say a direction; a port tarvex adds must start with `input`, `output` or `inout`.", trimmed));
  }
  return NewPort{std::string(port.name.text), std::string(trimmed)};
}

base::Result<Plan> plan_add(scope::Scope& scope, const find::LocatedModule& located, const NewPort& port,
                            const Landing& land) {
  const std::string lost = fmt::format("tarvex can no longer find the declaration of `{}`.", located.name);
  if (located.file >= scope.size()) return base::fail(lost);
  const std::string_view text = scope.text(located.file);
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  const auto found = find::find_module(parse.file.items, located.name);
  if (!found) return base::fail(lost);
  const std::vector<find::DeclaredPort> declared = find::declared_ports(found->declaration->ports);
  if (std::ranges::any_of(declared, [&](const find::DeclaredPort& p) { return p.name == port.name; })) {
    return base::fail(fmt::format("`{}` already has a port named `{}`.", located.name, port.name));
  }
  const std::string file_name = scope.name_of(located.file);
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return base::fail(fmt::format("{} does not lex, so tarvex will not edit it.", file_name));

  Plan plan;
  std::vector<Warning> guard_warnings;
  plan.add(located.file, TRY(header_edits(text, tokens->tokens, *found->declaration, declared, port, land,
                                          scope.path(located.file), file_name, guard_warnings)));
  std::vector<std::string> names;
  for (const find::DeclaredPort& declared_port : declared) names.push_back(declared_port.name);
  names.push_back(port.name);

  std::vector<Warning> file_warnings;
  std::map<std::size_t, std::vector<std::size_t>> beside_wildcard;
  for (std::size_t file = 0; file < scope.size(); ++file) {
    const std::string_view file_text = scope.text(file);
    if (!file_text.contains(located.name)) continue;
    const vlog_parser::TolerantParse file_parse = vlog_parser::parse_source_tolerant(file_text);
    const vlog_parser::LineIndex lines(file_text);
    const std::string name = scope.name_of(file);
    FileWork work;
    base::Result<void> outcome;
    find::walk_instantiations(file_parse.file.items, [&](const ast::Instantiation& instantiation, bool) {
      if (!outcome || instantiation.module_name.text != located.name) return;
      for (const ast::Instance& instance : instantiation.instances) {
        if (!outcome) return;
        outcome = connect_instance(scope, file, file_text, lines, instance, declared.size(), located.name, port, name,
                                   work, guard_warnings);
      }
    });
    TRY(std::move(outcome));
    std::ranges::move(work.empty_lists, std::back_inserter(file_warnings));
    if (!work.todo_named.empty()) {
      file_warnings.push_back(note_at(
          scope.path(file), ascending(std::move(work.todo_named_lines)),
          fmt::format("no signal named `{}` is in scope at {}, so its connection was left as `/* TODO: connect */`.",
                      port.name, base::join(work.todo_named, ", "))));
    }
    if (!work.todo_positional.empty()) {
      file_warnings.push_back(note_at(
          scope.path(file), ascending(std::move(work.todo_positional_lines)),
          fmt::format("no signal named `{}` is in scope at {}, so the new positional connection was left empty.",
                      port.name, base::join(work.todo_positional, ", "))));
    }
    plan.add(file, std::move(work.edits));
    plan.count += work.sites;
    std::ranges::move(work.gaining, std::back_inserter(plan.gaining));
    if (!work.beside_wildcard.empty()) beside_wildcard.emplace(file, std::move(work.beside_wildcard));
  }

  for (const PositionEdits& entry : plan.edits) {
    Shape expected = shape(scope.text(entry.file), located.name);
    if (entry.file == located.file) expected.ports = names;
    const auto given = beside_wildcard.find(entry.file);
    expect_connected(expected, port.name,
                     given == beside_wildcard.end() ? std::span<const std::size_t>() : std::span(given->second));
    plan.expected.emplace_back(entry.file, std::move(expected));
  }
  plan.warnings = std::move(guard_warnings);
  std::ranges::move(file_warnings, std::back_inserter(plan.warnings));
  return plan;
}

base::Result<void> guard_conditionals(std::span<const Directive> directives, std::uint32_t offset,
                                      std::string_view place, std::string_view text, const base::Path& path,
                                      std::string_view file_name, std::vector<Warning>& warnings) {
  if (directives.empty()) return {};
  const auto [depth, opener] = arm_at(directives, offset);
  const vlog_parser::LineIndex lines(text);
  const auto at = [&](const Directive& directive) {
    return fmt::format("{} at {}:{}", quoted_directive(directive.text), file_name,
                       lines.line_col(directive.range.start).line);
  };
  if (depth == 0) {
    const std::size_t more = directives.size() - 1;
    const std::string tail = more == 0 ? std::string() : fmt::format(", and {} more", more);
    warnings.push_back(note_at(
        path, {lines.line_col(directives.front().range.start).line},
        fmt::format("{} carries compiler directives ({}{}), so what ports it declares depends on the configuration; "
                    "tarvex added the port outside every conditional arm.",
                    place, at(directives.front()), tail)));
    return {};
  }
  if (depth < 0) {
    return base::fail(
        fmt::format("the compiler directives in {} do not balance, so tarvex cannot tell whether a new port would be "
                    "conditionally compiled; it made no edits.",
                    place));
  }
  return base::fail(fmt::format(
      "{} is conditionally compiled, and the new port would land inside the arm opened by {}; a port added to one "
      "arm of an `ifdef does not exist in the other, so tarvex made no edits — place it by hand.",
      place, at(*opener)));
}

Arm arm_at(std::span<const Directive> directives, std::uint32_t offset) {
  Arm arm;
  for (const Directive& directive : directives) {
    if (directive.range.start >= offset) continue;
    switch (nesting_of(directive.text)) {
      case Nesting::Opens:
        ++arm.depth;
        arm.opener = &directive;
        break;
      case Nesting::Closes:
        --arm.depth;
        break;
      case Nesting::Neither:
        break;
    }
  }
  return arm;
}

Nesting nesting_of(std::string_view directive) {
  const std::string_view trimmed = base::trim(directive);
  const std::string_view word = trimmed.substr(0, trimmed.find_first_of(" \t\r\n("));
  if (word == "`ifdef" || word == "`ifndef") return Nesting::Opens;
  if (word == "`endif") return Nesting::Closes;
  return Nesting::Neither;
}

std::vector<Directive> body_directives(ast::List<ast::Item> items) {
  std::vector<Directive> directives;
  for (const ast::Item& item : items) {
    if (const auto* directive = item.get_if<ast::Directive>()) {
      directives.push_back({std::string(directive->text.text), directive->text.range});
    }
  }
  return directives;
}

std::vector<Directive> list_directives(ast::List<ast::ListDirective> directives) {
  std::vector<Directive> found;
  for (const ast::ListDirective& directive : directives) {
    found.push_back({std::string(directive.text.text), directive.text.range});
  }
  return found;
}

std::string first_line(std::string_view text) {
  std::string_view line = base::trim(text);
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(base::trim_end(line));
}

std::string quoted_directive(std::string_view text) { return fmt::format("`` {} ``", first_line(text)); }

std::string missing_parens(std::string_view instance, std::string_view file_name) {
  return fmt::format("tarvex cannot find the connection list of `{}` in {}; no edits were made.", instance, file_name);
}

}  // namespace vlog_refactor::ports::add

namespace vlog_refactor::ports {

base::Result<RefactorEdit> add_port(std::span<const scope::Source> sources, const find::ModuleTarget& module,
                                    std::string_view declaration, scope::KnownFacts* known, scope::Naming naming) {
  const add::NewPort port = TRY(add::read_declaration(declaration));
  scope::Scope scope = scope::Scope::build(sources, known, std::move(naming));
  const find::LocatedModule located = TRY(find::locate_module(scope, module));
  Plan plan = TRY(add::plan_add(scope, located, port));
  const std::string description = fmt::format("adding port `{}` to `{}`", port.name, located.name);
  return TRY(finish(scope, std::move(plan), located.name, description)).edit;
}

}  // namespace vlog_refactor::ports
