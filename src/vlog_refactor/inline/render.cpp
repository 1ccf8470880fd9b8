#include "vlog_refactor/inline/render.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/list.hpp"
#include "vlog_refactor/rename/sites.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::inlining::render {

using vlog_parser::TokenKind;
using vlog_semantic::ScopeId;
using vlog_semantic::SymbolId;
using vlog_semantic::SymbolKind;

namespace {

std::string_view slice(std::string_view text, TextRange range) {
  if (range.start > range.end || range.end > text.size() || !base::is_char_boundary(text, range.start) ||
      !base::is_char_boundary(text, range.end)) {
    return {};
  }
  return text.substr(range.start, range.end - range.start);
}

std::optional<std::string_view> labelled_kind(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Clocking:
      return "a clocking block";
    case SymbolKind::Function:
      return "a function";
    case SymbolKind::Task:
      return "a task";
    case SymbolKind::Block:
      return "a named block";
    case SymbolKind::Class:
      return "a class";
    case SymbolKind::Covergroup:
      return "a covergroup";
    case SymbolKind::Property:
      return "a property";
    case SymbolKind::Sequence:
      return "a sequence";
    default:
      return std::nullopt;
  }
}

const site::Binding* binding_of(const site::Site& site, std::string_view port) {
  for (const site::Binding& binding : site.bindings) {
    if (binding.port_name == port) return &binding;
  }
  return nullptr;
}

const source::Port* port_of(const source::Source& source, std::string_view name) {
  for (const source::Port& port : source.ports) {
    if (port.name == name) return &port;
  }
  return nullptr;
}

bool inside(const vlog_semantic::Semantics& semantics, ScopeId scope, ScopeId outer) {
  for (std::optional<ScopeId> at = scope; at; at = semantics.scopes[*at].parent) {
    if (*at == outer) return true;
  }
  return false;
}

// Whether any name of the module's body means the port, an implicit `.port` of an inner instance included.
bool used_in_body(const vlog_semantic::Semantics& semantics, const source::Source& source, SymbolId port) {
  const std::string_view name = semantics.symbols[port].name;
  const bool referenced = std::ranges::any_of(semantics.references, [&](const vlog_semantic::Reference& reference) {
    return reference.resolution.is_local() && reference.resolution.symbol == port;
  });
  return referenced ||
         std::ranges::any_of(source.implicit, [&](const TextEdit& implicit) { return implicit.new_text == name; });
}

// The comment and string stretches of the declaring file, so that re-indenting leaves their inner lines alone.
std::vector<TextRange> opaque_ranges(const vlog_parser::TokenList& tokens) {
  std::vector<TextRange> ranges;
  for (const vlog_parser::Token& token : tokens) {
    for (const vlog_parser::Comment& comment : tokens.leading(token)) ranges.push_back(comment.range);
    if (const vlog_parser::Comment* trailing = tokens.trailing(token)) ranges.push_back(trailing->range);
    if (token.is(TokenKind::String)) ranges.push_back(tokens.range_of(token));
  }
  std::ranges::sort(ranges, {}, &TextRange::start);
  return ranges;
}

bool strictly_inside(std::span<const TextRange> ranges, std::uint32_t offset) {
  auto at = std::ranges::upper_bound(ranges, offset, {}, &TextRange::start);
  // Ranges do not overlap, so the one starting last before the offset is the only candidate.
  if (at == ranges.begin()) return false;
  --at;
  return at->start < offset && offset < at->end;
}

std::string reindent(std::string_view text, TextRange span, std::string_view applied, std::string_view site_indent,
                     std::span<const TextRange> opaque) {
  std::uint32_t line_start = span.start;
  while (line_start > 0 && text[line_start - 1] != '\n') --line_start;
  std::string body_indent;
  for (std::uint32_t at = line_start; at < span.start && (text[at] == ' ' || text[at] == '\t'); ++at) {
    body_indent += text[at];
  }
  if (body_indent == site_indent) return std::string(applied);
  std::vector<std::uint32_t> original_starts;
  for (std::uint32_t at = span.start; at < span.end; ++at) {
    if (text[at] == '\n') original_starts.push_back(at + 1);
  }
  std::string out;
  std::size_t line = 0;
  std::size_t from = 0;
  while (from <= applied.size()) {
    const std::size_t feed = applied.find('\n', from);
    const std::string_view piece =
        applied.substr(from, feed == std::string_view::npos ? std::string_view::npos : feed + 1 - from);
    if (line == 0 || (line - 1 < original_starts.size() && strictly_inside(opaque, original_starts[line - 1]))) {
      out += piece;
    } else {
      out += site_indent;
      out += piece.starts_with(body_indent) ? piece.substr(body_indent.size()) : piece;
    }
    if (feed == std::string_view::npos) break;
    from = feed + 1;
    ++line;
  }
  return out;
}

}  // namespace

Rewrite Rewrite::read(std::vector<TextEdit> edits) {
  std::ranges::stable_sort(edits, [](const TextEdit& a, const TextEdit& b) {
    return std::pair(a.range.start, a.range.end) < std::pair(b.range.start, b.range.end);
  });
  Rewrite rewrite;
  for (TextEdit& edit : edits) {
    if (!rewrite.edits_.empty() && rewrite.edits_.back().range == edit.range) continue;
    rewrite.edits_.push_back(std::move(edit));
  }
  return rewrite;
}

std::string Rewrite::apply(std::string_view text, TextRange range) const {
  std::string out;
  std::uint32_t place = range.start;
  const auto first = std::ranges::lower_bound(edits_, range.start, {}, [](const TextEdit& e) { return e.range.start; });
  for (auto at = first; at != edits_.end() && at->range.start <= range.end; ++at) {
    if (at->range.end > range.end || at->range.start < place) continue;
    out += slice(text, {place, at->range.start});
    out += at->new_text;
    place = at->range.end;
  }
  out += slice(text, {place, range.end});
  return out;
}

base::Result<Inlined> inline_body(std::string_view text, const vlog_semantic::Semantics& semantics,
                                  const source::Source& source, const site::Site& site, const Parent& parent) {
  const std::string& module = site.module_name;
  const auto own = semantics.instantiable_scope(module);
  if (!own) return base::fail(fmt::format("tarvex lost track of `{}`'s own scope, so it made no edits.", module));
  std::vector<SymbolId> symbols;
  std::vector<std::string_view> declared;
  for (std::size_t at = 0; at < semantics.symbols.size(); ++at) {
    const auto id = static_cast<SymbolId>(at);
    if (semantics.symbols[id].scope != *own) continue;
    symbols.push_back(id);
    if (semantics.symbols[id].kind != SymbolKind::Port) declared.push_back(semantics.symbols[id].name);
  }
  const std::set<std::string_view> parent_names(parent.names.begin(), parent.names.end());
  const std::set<std::string_view> declared_set(declared.begin(), declared.end());
  const bool needs_prefix =
      std::ranges::any_of(declared, [&](std::string_view name) { return parent_names.contains(name); });
  const std::string prefix = needs_prefix ? site.instance_name + "_" : std::string();
  if (needs_prefix) {
    for (const SymbolId id : symbols) {
      const vlog_semantic::Symbol& symbol = semantics.symbols[id];
      if (symbol.kind == SymbolKind::Port) continue;
      if (symbol.name.starts_with('\\')) {
        return base::fail(fmt::format(
            "`{}` also declares `{}`, and `{}` is an escaped identifier that tarvex cannot prefix its way out of; no "
            "edits were made.",
            parent.module, symbol.name, symbol.name));
      }
      if (const auto kind = labelled_kind(symbol.kind)) {
        return base::fail(fmt::format(
            "`{}` declares `{}`, whose name `{}` would have to be prefixed to avoid a collision with `{}`'s own — and "
            "tarvex does not rewrite the `end … : {}` label that goes with it; no edits were made.",
            module, symbol.name, *kind, parent.module, symbol.name));
      }
      const std::string renamed = prefix + std::string(symbol.name);
      if (parent_names.contains(renamed) || declared_set.contains(renamed)) {
        return base::fail(
            fmt::format("`{}` collides with a name `{}` already holds, and so does `{}`, which is what tarvex would "
                        "have renamed it "
                        "to; no edits were made.",
                        symbol.name, parent.module, renamed));
      }
    }
  }

  std::map<SymbolId, std::string> new_text;
  for (const SymbolId id : symbols) {
    const vlog_semantic::Symbol& symbol = semantics.symbols[id];
    if (symbol.kind != SymbolKind::Port) {
      new_text[id] = prefix + std::string(symbol.name);
      continue;
    }
    const site::Binding* binding = binding_of(site, symbol.name);
    if (!binding || std::holds_alternative<site::Unconnected>(binding->value)) {
      // A port the body never names has nothing to be replaced by, and goes away with the header.
      if (!used_in_body(semantics, source, id)) continue;
      return base::fail(fmt::format(
          "`.{0}` is left unconnected, and `{1}`'s body uses `{0}` as a name of its own; connect it to a wire first.",
          symbol.name, module));
    }
    const source::Port* port = port_of(source, symbol.name);
    if (const auto* literal = std::get_if<site::Literal>(&binding->value)) {
      if (port && port->direction == "output") {
        return base::fail(fmt::format(
            "`.{0}({1})` drives `{2}`'s output into a literal, which nothing can be assigned to; connect `.{0}` to a "
            "wire first.",
            symbol.name, literal->text, module));
      }
      new_text[id] = literal->text;
      continue;
    }
    const std::string& connected = std::get<site::Name>(binding->value).text;
    // `output reg y` writes `y` procedurally; joined to a net it would be a procedural write to a net.
    if (port && port->direction == "output" && port->variable && parent.semantics) {
      const auto target = rename::sites::nearest(*parent.semantics, site.item_range.start, connected);
      const SymbolKind kind = target ? parent.semantics->symbols[*target].kind : SymbolKind::Var;
      if (kind == SymbolKind::Net || (kind == SymbolKind::Port && source::is_net_port(*site.enclosing, connected))) {
        return base::fail(fmt::format(
            "`{}`'s output `{}` is a variable its body may write procedurally, and `{}` is a net where `{}` is "
            "instantiated; declare `{}` as a variable first, and tarvex made no edits.",
            module, symbol.name, connected, site.instance_name, connected));
      }
    }
    // A name declared inside one of the body's blocks would capture the substituted name there.
    for (const SymbolId inner : semantics.symbols_named(connected)) {
      const vlog_semantic::Symbol& other = semantics.symbols[inner];
      if (other.scope != *own && inside(semantics, other.scope, *own)) {
        return base::fail(fmt::format(
            "`{}` declares `{}` inside one of its blocks, where it would capture the signal `.{}({})` substitutes; "
            "no edits were made.",
            module, connected, symbol.name, connected));
      }
    }
    new_text[id] = connected;
  }

  // Macro arguments and verbatim text are not rewritten: a name that changes must not be spelled there.
  std::vector<std::string_view> opaque_texts;
  const auto tokens = vlog_parser::tokenize(text);  // the macro texts below are views into it
  if (tokens) {
    for (const vlog_parser::Token& token : *tokens) {
      if (token.start() >= source.body_span.start && tokens->end_of(token) <= source.body_span.end &&
          token.has_macro_args()) {
        opaque_texts.push_back(tokens->text(token));
      }
    }
  }
  for (const ast::Item& item : source.declaration->items) {
    if (const auto* verbatim = item.get_if<ast::Verbatim>()) opaque_texts.push_back(verbatim->text.text);
  }
  for (const auto& [id, replaced] : new_text) {
    const std::string_view name = semantics.symbols[id].name;
    if (replaced == name) continue;
    for (const std::string_view opaque : opaque_texts) {
      if (rename::contains_word(opaque, name)) {
        return base::fail(fmt::format(
            "`{}` spells `{}` in a macro invocation or in text tarvex does not read, so inlining would leave it "
            "unreplaced there; no edits were made.",
            module, name));
      }
    }
  }

  std::vector<TextEdit> replacements;
  for (const SymbolId id : symbols) {
    if (semantics.symbols[id].kind != SymbolKind::Port) {
      replacements.push_back({semantics.symbols[id].name_range, new_text[id]});
    }
  }
  for (const vlog_semantic::Reference& reference : semantics.references) {
    if (!reference.resolution.is_local()) continue;
    const auto found = new_text.find(reference.resolution.symbol);
    if (found != new_text.end()) replacements.push_back({reference.range, found->second});
  }
  for (const TextEdit& implicit : source.implicit) {
    const auto symbol =
        std::ranges::find_if(symbols, [&](SymbolId id) { return semantics.symbols[id].name == implicit.new_text; });
    if (symbol == symbols.end() || new_text[*symbol] == implicit.new_text) continue;
    std::erase_if(replacements, [&](const TextEdit& edit) {
      return implicit.range.start <= edit.range.start && edit.range.end <= implicit.range.end;
    });
    const std::string& value = new_text[*symbol];
    replacements.push_back({{implicit.range.end, implicit.range.end},
                            fmt::format("({}{})", value, instantiate::ends_escaped(value) ? " " : "")});
  }
  const Rewrite rewrite = Rewrite::read(std::move(replacements));

  Inlined result;
  if (needs_prefix) {
    for (const std::string_view name : declared) result.prefixed.emplace_back(name);
  }
  for (const std::string& import : source.imports) {
    if (std::ranges::find(parent.imports, import) == parent.imports.end()) {
      result.import_lines.push_back(fmt::format("import {};", import));
    }
  }

  const auto one_line = [&](TextRange range, std::string_view param) -> base::Result<std::string> {
    if (range.start >= range.end) return std::string();
    const std::string_view written = slice(text, range);
    const auto tokens = vlog_parser::tokenize(written);
    bool commented = !tokens;
    bool has_string = false;
    if (tokens) {
      for (const vlog_parser::Token& token : *tokens) {
        commented = commented || token.has_comments() || token.is(TokenKind::Attribute);
        has_string = has_string || token.is(TokenKind::String);
      }
    }
    if (commented) {
      return base::fail(fmt::format(
          "`{}` writes a comment inside the declaration of `{}`, and tarvex would have to copy the comment into `{}` "
          "to write the `localparam`; no edits were made.",
          module, param, parent.module));
    }
    const std::string applied = rewrite.apply(text, range);
    if (!has_string && vlog_parser::tokenize(applied)) return instantiate::one_line(applied);
    return std::string(base::trim(applied));
  };

  for (const auto& [name, value] : site.overrides) {
    if (std::ranges::none_of(source.params, [&](const source::Param& param) { return param.name == name; })) {
      return base::fail(fmt::format(
          "the instantiation overrides `{}`, which `{}` does not declare in its header, so the override would be "
          "lost; no edits were made.",
          name, module));
    }
  }
  std::vector<std::string> param_lines;
  for (const source::Param& param : source.params) {
    const std::string name = prefix + param.name;
    const std::string type = TRY(one_line(param.type_range, param.name));
    const auto override_of = std::ranges::find_if(site.overrides, [&](const auto& o) { return o.first == param.name; });
    std::string value;
    if (override_of != site.overrides.end()) {
      if (param.is_localparam) {
        return base::fail(
            fmt::format("the instantiation overrides `{}`, which `{}` declares as a `localparam`; "
                        "nothing was edited.",
                        param.name, module));
      }
      value = override_of->second;
    } else {
      value = TRY(one_line(param.default_range, param.name));
      if (value.empty()) {
        return base::fail(fmt::format(
            "`{}` gives `{}` no default and the instantiation overrides nothing, so tarvex has no value to write for "
            "it.",
            module, param.name));
      }
    }
    param_lines.push_back(fmt::format("localparam {}{} = {};", type.empty() ? "" : type + " ", name, value));
  }

  std::vector<std::string> lines(parent.comments.begin(), parent.comments.end());
  std::ranges::copy(result.import_lines, std::back_inserter(lines));
  std::ranges::copy(param_lines, std::back_inserter(lines));
  const std::string separator = std::string(parent.eol) + site.indent;
  result.replacement = base::join(lines, separator);
  if (source.body_span.start < source.body_span.end) {
    if (!lines.empty()) result.replacement += separator;
    std::vector<TextRange> opaque;
    if (tokens) opaque = opaque_ranges(*tokens);
    result.replacement += with_line_ends(
        reindent(text, source.body_span, rewrite.apply(text, source.body_span), site.indent, opaque), parent.eol);
  }
  return result;
}

}  // namespace vlog_refactor::inlining::render

namespace vlog_refactor::inlining {

base::Result<render::Inlined> plan(scope::Scope& scope, std::size_t parent, std::size_t definition,
                                   const site::Site& site, const source::Source& source) {
  const std::string unreadable =
      fmt::format("tarvex could not read one of the files inlining `{}` needs, so it made no edits.", site.module_name);
  if (parent >= scope.size() || definition >= scope.size()) return base::fail(unreadable);
  const scope::Analysis* outer = scope.analysis(parent);
  const scope::Analysis* inner = scope.analysis(definition);
  if (!outer || !inner) return base::fail(unreadable);
  render::Parent holder;
  holder.module = site.enclosing->name.text;
  holder.semantics = &outer->semantics;
  holder.eol = line_break(scope.text(parent));
  for (const vlog_semantic::Symbol& symbol : outer->semantics.symbols) holder.names.push_back(symbol.name);
  const std::string_view text = scope.text(parent);
  std::vector<std::string> comments;
  if (const auto tokens = vlog_parser::tokenize(text)) {
    for (const vlog_parser::Token& token : *tokens) {
      const auto take = [&](const vlog_parser::Comment& comment) {
        if (comment.range.start >= site.item_range.start && comment.range.end <= site.item_range.end) {
          comments.emplace_back(comment.text);
        }
      };
      for (const vlog_parser::Comment& comment : tokens->leading(token)) take(comment);
      if (const vlog_parser::Comment* trailing = tokens->trailing(token)) take(*trailing);
    }
  }
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(text);
  for (const ast::Item& item : parse.file.items) {
    const auto* unit = item.get_if<ast::ModuleDecl>();
    if (!unit || item.range != site.enclosing_range) continue;
    for (const ast::HeaderImport& header : unit->imports) {
      for (const ast::ImportPath& path : header.paths) {
        holder.imports.push_back(fmt::format("{}::{}", path.package.text, path.item.text));
      }
    }
    for (const ast::Item& body : unit->items) {
      if (const auto* import = body.get_if<ast::Import>()) {
        for (const ast::ImportPath& path : import->paths) {
          holder.imports.push_back(fmt::format("{}::{}", path.package.text, path.item.text));
        }
      }
    }
  }
  holder.comments.assign(comments.begin(), comments.end());
  return render::inline_body(scope.text(definition), inner->semantics, source, site, holder);
}

}  // namespace vlog_refactor::inlining
