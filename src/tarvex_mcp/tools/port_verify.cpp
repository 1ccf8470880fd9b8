#include "tarvex_mcp/tools/port_verify.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "tarvex_mcp/apply.hpp"
#include "tarvex_mcp/render.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace tarvex_mcp::tools::place::verify {
namespace {

using vlog_parser::TextRange;
using vlog_parser::Token;
using vlog_parser::TokenKind;

std::string_view kind_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::Ident:
      return "Ident";
    case TokenKind::SystemIdent:
      return "SystemIdent";
    case TokenKind::Keyword:
      return "Keyword";
    case TokenKind::Number:
      return "Number";
    case TokenKind::String:
      return "String";
    case TokenKind::Directive:
      return "Directive";
    case TokenKind::Attribute:
      return "Attribute";
    case TokenKind::Symbol:
      return "Symbol";
    case TokenKind::Eof:
      return "Eof";
  }
  return "?";
}

std::string_view slice(std::string_view text, TextRange range) {
  return range.start <= range.end && range.end <= text.size() ? text.substr(range.start, range.end - range.start)
                                                              : std::string_view();
}

struct Port {
  std::string name;  // empty for an element kept as text
  std::string text;

  friend bool operator==(const Port&, const Port&) = default;
};

// One text's parse with the module's ANSI header in it, when it has one.
struct Parsed {
  std::string_view text;
  vlog_parser::TolerantParse parse;
  const ast::ModuleDecl* module = nullptr;

  Parsed(std::string_view text, std::string_view module_name)
      : text(text), parse(vlog_parser::parse_source_tolerant(text)) {
    const auto found = vlog_refactor::ports::find::find_module(parse.file.items, module_name);
    if (found && found->declaration->ports.kind == ast::PortListKind::Ansi) module = found->declaration;
  }

  std::vector<Port> ports() const {
    std::vector<Port> ports;
    for (const ast::ListElem<ast::AnsiPort>& element : module->ports.ansi) {
      if (element.raw()) {
        ports.push_back({"", render::one_line(element.raw()->text)});
      } else {
        ports.push_back({std::string(element.value.name.text), render::one_line(slice(text, element.value.range))});
      }
    }
    return ports;
  }
};

std::string listed(std::span<const Port> ports) {
  std::vector<std::string> pieces;
  for (const Port& port : ports) pieces.push_back(port.name + ": " + port.text);
  return base::join(pieces, "; ");
}

// The placed header must be the engine's with the new port moved right after `after`, and the port behind it must
// inherit what it inherited before.
std::optional<std::string> check_ports(const Parsed& engine, const Parsed& placed, const Placement& placement) {
  if (!engine.module || !placed.module) return fmt::format("`{}` has no ANSI port list", placement.module);
  std::vector<Port> expected = engine.ports();
  const auto added = std::ranges::find(expected, placement.new_port, &Port::name);
  if (added == expected.end()) return std::string("the engine's result has no new port");
  Port moved = std::move(*added);
  expected.erase(added);
  const auto after = std::ranges::find(expected, placement.after, &Port::name);
  const std::size_t at = after == expected.end() ? 0 : static_cast<std::size_t>(after - expected.begin()) + 1;
  expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), moved);
  const std::vector<Port> got = placed.ports();
  if (got != expected) return fmt::format("the ports are {}", listed(got));

  const ast::List<ast::ListElem<ast::AnsiPort>> elements = placed.module->ports.ansi;
  if (at + 1 < elements.size()) {
    const std::optional<std::string_view> before = at == 0 ? std::nullopt : written_direction(elements[at - 1]);
    if (inherits(elements[at + 1], written_direction(elements[at]), before)) {
      return std::string("the port after the new one would inherit from it");
    }
  }
  return std::nullopt;
}

// Per instance, its connections without white space: sorted when by name, since those may move.
std::vector<std::vector<std::string>> connections_of(const Parsed& parsed, std::string_view module) {
  std::vector<std::vector<std::string>> all;
  for (const ast::Instance* instance : collect_instances(parsed.parse.file.items, module)) {
    std::vector<std::string> connections;
    for (const ast::ListElem<ast::Connection>& element : instance->connections) {
      const std::string_view source = element.raw() ? element.raw()->text : slice(parsed.text, element.value.range);
      std::string squeezed;
      for (const char c : source) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') squeezed += c;
      }
      connections.push_back(std::move(squeezed));
    }
    if (!instance->ordered) std::ranges::sort(connections);
    all.push_back(std::move(connections));
  }
  return all;
}

std::optional<std::string> check_file(const apply::Change& engine, const apply::Change& placed,
                                      const Placement& placement) {
  const std::string file = placement.shown(placed.path);
  if (engine.path != placed.path) return fmt::format("{} is not the engine's file", file);
  const auto engine_tokens = lexed(engine.after);
  const auto placed_tokens = lexed(placed.after);
  if (!engine_tokens || !placed_tokens || *engine_tokens != *placed_tokens) {
    return fmt::format("{} lexes to other tokens or comments", file);
  }
  const Parsed engine_parse(engine.after, placement.module);
  const Parsed placed_parse(placed.after, placement.module);
  if (placed_parse.parse.diagnostics.size() > engine_parse.parse.diagnostics.size()) {
    return fmt::format("{} parses worse", file);
  }
  if (placed.path == placement.path) {
    if (std::optional<std::string> reason = check_ports(engine_parse, placed_parse, placement)) return reason;
  }
  if (connections_of(engine_parse, placement.module) != connections_of(placed_parse, placement.module)) {
    return fmt::format("{}'s connections differ", file);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> lexed(std::string_view text) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return std::nullopt;
  const vlog_parser::TokenStore& list = tokens->tokens;
  // The identifier that each token's leading comments stand before.
  std::vector<std::string_view> next_identifier(list.size());
  std::string_view next;
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i].is(TokenKind::Ident)) next = tokens->text(list[i]);
    next_identifier[i] = next;
  }
  std::vector<std::string> entries;
  entries.reserve(list.size());
  std::string_view last;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Token& token = list[i];
    entries.push_back(fmt::format("{} {}", kind_name(token.kind()), tokens->text(token)));
    for (const vlog_parser::Comment& comment : tokens->leading(token)) {
      entries.push_back(fmt::format("comment before {}: {}", next_identifier[i], comment.text));
    }
    if (token.is(TokenKind::Ident)) last = tokens->text(token);
    if (const vlog_parser::Comment* trailing = tokens->trailing(token)) {
      entries.push_back(fmt::format("comment after {}: {}", last, trailing->text));
    }
  }
  std::ranges::sort(entries);
  return entries;
}

base::Result<void> verify(Texts texts, const vlog_refactor::RefactorEdit& engine,
                          const vlog_refactor::RefactorEdit& placed, const Placement& placement) {
  const apply::Plan engine_plan = TRY(apply::Plan::from_refactor(texts, engine));
  const apply::Plan placed_plan = TRY(apply::Plan::from_refactor(texts, placed));
  const auto refuse = [&](const std::string& reason) -> base::Result<void> {
    return base::fail(fmt::format("placing `{}` after `{}` failed a check ({}); nothing written.",
                                  base::echoed(placement.new_port), base::echoed(placement.after), reason));
  };
  if (engine_plan.changes.size() != placed_plan.changes.size()) return refuse("a different set of files");
  for (std::size_t i = 0; i < placed_plan.changes.size(); ++i) {
    if (const auto reason = check_file(engine_plan.changes[i], placed_plan.changes[i], placement)) {
      return refuse(*reason);
    }
  }
  return {};
}

}  // namespace tarvex_mcp::tools::place::verify
