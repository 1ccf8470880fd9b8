#include "tarvex_server/features/hover.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_server/features/nav.hpp"
#include "vlog_semantic/workspace/external.hpp"

namespace tarvex_server::features::hover {
namespace {

using state::Document;
using state::Workspace;
using vlog_parser::TextRange;
using vlog_semantic::workspace::Def;

constexpr std::string_view Open = "```systemverilog\n";
constexpr std::string_view Close = "\n```";

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A backtick that no backtick precedes, followed by a name.
bool has_macro_use(std::string_view text) {
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == '`' && (at == 0 || text[at - 1] != '`') && is_identifier_byte(text[at + 1])) return true;
  }
  return false;
}

// Cut after `limit` characters; none when the text is not longer.
std::optional<std::string_view> cut_after(std::string_view text, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (base::is_continuation_byte(text[at])) continue;
    if (chars++ == limit) return text.substr(0, at);
  }
  return std::nullopt;
}

// The arguments between the first parenthesis and its closer, trimmed; none when the list does not end.
std::optional<std::vector<std::string>> arguments_of(std::string_view use) {
  const std::size_t open = use.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  std::vector<std::string> arguments;
  std::string current;
  int depth = 0;
  for (std::size_t at = open; at < use.size(); ++at) {
    const char c = use[at];
    if (c == '"') {
      const std::size_t start = at++;
      while (at < use.size() && use[at] != '"') at += use[at] == '\\' ? 2 : 1;
      if (at >= use.size()) return std::nullopt;
      current.append(use.substr(start, at + 1 - start));
      continue;
    }
    if (c == '/' && at + 1 < use.size() && (use[at + 1] == '/' || use[at + 1] == '*')) {
      const bool line = use[at + 1] == '/';
      const std::size_t end = line ? use.find('\n', at) : use.find("*/", at + 2);
      if (end == std::string_view::npos) return std::nullopt;
      at = line ? end - 1 : end + 1;
      continue;
    }
    if (c == '(' || c == '[' || c == '{') {
      if (depth++ == 0) continue;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        const std::string last(base::trim(current));
        if (!last.empty() || !arguments.empty()) arguments.push_back(last);
        return arguments;
      }
    } else if (c == ',' && depth == 1) {
      arguments.emplace_back(base::trim(current));
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  return std::nullopt;
}

// The body with each parameter name replaced once; strings, escaped names and macro names stay as written.
std::string substituted(std::string_view body, std::span<const std::string> names,
                        std::span<const std::string> replacements) {
  std::string out;
  for (std::size_t at = 0; at < body.size();) {
    const char c = body[at];
    if (c == '"') {
      std::size_t end = at + 1;
      while (end < body.size() && body[end] != '"') end += body[end] == '\\' ? 2 : 1;
      if (end >= body.size()) {
        out.append(body.substr(at));
        break;
      }
      out.append(body.substr(at, end + 1 - at));
      at = end + 1;
    } else if (c == '\\') {
      std::size_t end = at + 1;
      while (end < body.size() && !is_blank(body[end])) ++end;
      out.append(body.substr(at, end - at));
      at = end;
    } else if (c == '`' && at + 1 < body.size() &&
               (body[at + 1] == '"' || body[at + 1] == '\\' || body[at + 1] == '`')) {
      out.append(body.substr(at, 2));
      at += 2;
    } else if (c == '`' && at + 1 < body.size() && is_identifier_byte(body[at + 1])) {
      std::size_t end = at + 1;
      while (end < body.size() && is_identifier_byte(body[end])) ++end;
      out.append(body.substr(at, end - at));
      at = end;
    } else if (is_identifier_byte(c)) {
      std::size_t end = at;
      while (end < body.size() && is_identifier_byte(body[end])) ++end;
      const std::string_view word = body.substr(at, end - at);
      const auto found = std::ranges::find(names, word);
      out.append(found == names.end() ? word : std::string_view(replacements[found - names.begin()]));
      at = end;
    } else {
      out.push_back(c);
      ++at;
    }
  }
  return out;
}

// One section: the lines of the range with the comments above and, before an end keyword, below it.
std::string section(std::string_view text, const vlog_parser::LineIndex& lines, TextRange range) {
  if (range.start >= range.end || text.empty()) return {};
  // Lines are cut from the text as they are needed: a whole module is never copied to show its head.
  const auto starts = lines.line_starts();
  const std::size_t count = starts.size();
  const auto line_of = [&](std::uint32_t offset) -> std::size_t {
    const std::uint32_t clamped = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
    return static_cast<std::size_t>(std::ranges::upper_bound(starts, clamped) - starts.begin()) - 1;
  };
  const auto bare = [&](std::size_t line) {
    const std::size_t end = line + 1 < count ? starts[line + 1] - 1 : text.size();
    std::string_view piece = text.substr(starts[line], end - starts[line]);
    base::consume_suffix(piece, "\r");
    return piece;
  };
  const auto is_comment = [&](std::size_t line) {
    const std::string_view trimmed = base::trim(bare(line));
    return (trimmed.size() >= 2 && trimmed.starts_with("//")) ||
           (trimmed.size() >= 4 && trimmed.starts_with("/*") && trimmed.ends_with("*/"));
  };
  const std::size_t first = line_of(range.start);
  const std::size_t last = std::max(first, line_of(range.end - 1));
  std::size_t top = first;
  while (top > 0 && is_comment(top - 1)) --top;
  std::size_t bottom = last + 1;
  while (bottom < count && is_comment(bottom)) ++bottom;
  if (bottom > last + 1 && bottom < count) {
    std::string_view closer = bare(bottom);
    closer = closer.substr(0, closer.find("//"));
    static constexpr std::array<std::string_view, 5> Ends{"end", "endtask", "endmodule", "endfunction", "endinterface"};
    for (std::size_t at = 0; at < closer.size();) {
      if (!is_identifier_byte(closer[at])) {
        ++at;
        continue;
      }
      std::size_t end = at;
      while (end < closer.size() && is_identifier_byte(closer[end])) ++end;
      if (std::ranges::find(Ends, closer.substr(at, end - at)) == Ends.end()) {
        bottom = last + 1;
        break;
      }
      at = end;
    }
  }
  // The last line taken holds a token or a comment, so trimming never shortens the count of lines.
  const bool cut_lines = bottom - top > SectionLines;
  std::string joined;
  for (std::size_t line = top; line < bottom && line < top + SectionLines; ++line) {
    if (line > top) joined.push_back('\n');
    joined.append(bare(line));
  }
  std::string_view shown = base::trim_end(joined);
  std::string note = cut_lines ? fmt::format("\n*shown to {} lines*", SectionLines) : std::string();
  if (const auto cut = cut_after(shown, SectionChars)) {
    shown = *cut;
    note = fmt::format("\n*shown to {} characters*", SectionChars);
  }
  shown = base::trim_end(shown);
  if (shown.empty()) return {};
  std::string out = fmt::format("\n\n{}{}{}{}", Open, shown, note.empty() ? "" : " …", Close);
  if (!note.empty()) out += "\n\n" + note;
  return out;
}

const vlog_parser::Define* newest_define(const Document& document, std::string_view name) {
  for (auto entry = document.defines.entries.rbegin(); entry != document.defines.entries.rend(); ++entry) {
    if (entry->name == name && entry->kind == vlog_parser::DefineKind::Define) return &*entry;
  }
  return nullptr;
}

std::string macro_card(const Workspace& workspace, const Document& document, std::string_view name,
                       std::string_view use) {
  if (const vlog_parser::Define* own = newest_define(document, name)) return define_text(name, *own, std::nullopt, use);
  std::vector<vlog_semantic::workspace::IndexedDefine> defines;
  for (const auto& entry : workspace.index().find_define(name)) {
    if (entry.define->kind == vlog_parser::DefineKind::Define) defines.push_back(entry);
  }
  defines = narrowed_to_the_include_graph(workspace, document, std::move(defines));
  if (defines.empty()) return fmt::format("`` `{} `` — no definition found", name);
  const auto text = [&](const vlog_semantic::workspace::IndexedDefine& entry, std::optional<std::string_view> shown) {
    std::optional<std::string> label;
    if (const base::Path* path = workspace.index().path_of(entry.file)) {
      label = locate::display_name(*path);
      if (const auto line = locate::line_number(workspace, *path, entry.define->range.start))
        *label += fmt::format(":{}", *line);
    }
    return define_text(name, *entry.define, label ? std::optional<std::string_view>(*label) : std::nullopt, shown);
  };
  if (defines.size() == 1) return text(defines.front(), use);
  std::vector<std::string> texts;
  for (const auto& entry : defines) texts.push_back(text(entry, std::nullopt));
  return fmt::format("`` `{} `` is defined {} times\n\n---\n\n{}", name, texts.size(),
                     base::join(texts, "\n\n---\n\n"));
}

std::string indexed_entry(const Workspace& workspace, const Def& def, std::optional<std::string_view> name) {
  const std::string head = fmt::format("**{}** — declared in ", kind_label(def.kind));
  const base::Path* path = workspace.index().path_of(def.file);
  if (!path) return head + "`the workspace`";
  const std::string place = locate::display_name(*path);
  const auto open = workspace.open_document_for_path(*path);
  if (!open) {
    std::string entry = fmt::format("{}`{}:{}`", head, place, def.lines.line);
    const state::SharedView view = workspace.file_view(*path);
    if (name && view && spells_exactly(view->text, def.name_range.start, def.name_range.end, *name)) {
      entry += fenced_sections(view->text, view->line_index, def.range, def.second_range).value_or("");
    }
    return entry;
  }
  const Document& document = *open->document;
  const auto line = locate::line_number(workspace, *path, def.name_range.start);
  std::string entry = line ? fmt::format("{}`{}:{}`", head, place, *line) : head + "`the workspace`";
  const auto file = workspace.index_file_id(*path);
  if (!name || !file) return entry;
  for (const vlog_semantic::SymbolId id : document.semantics.symbols_named(*name)) {
    if (nav::indexed_def_in_file(workspace, document.semantics, id, *file) != def) continue;
    const vlog_semantic::Symbol& symbol = document.semantics.symbols[id];
    if (spells_exactly(document.text(), symbol.name_range.start, symbol.name_range.end, *name)) {
      entry += fenced_sections(document.text(), document.line_index, symbol.range,
                               symbol.second_range ? symbol.second_range : def.second_range)
                   .value_or("");
    }
    break;
  }
  return entry;
}

}  // namespace

std::string_view kind_label(vlog_semantic::SymbolKind kind) {
  static constexpr std::array<std::string_view, 26> Labels{
      "module",     "interface",  "modport",    "clocking", "package",       "port",         "net",
      "variable",   "parameter",  "localparam", "genvar",   "type",          "enum variant", "function",
      "task",       "argument",   "instance",   "block",    "struct member", "class",        "constraint",
      "covergroup", "coverpoint", "cross",      "property", "sequence"};
  const auto index = static_cast<std::size_t>(kind);
  return index < Labels.size() ? Labels[index] : "declaration";
}

std::optional<std::string> expansion(const vlog_parser::Define& define, std::string_view use) {
  if (!define.params) {
    if (!has_macro_use(define.body)) return std::nullopt;
    return define.body;
  }
  const std::optional<std::vector<std::string>> arguments = arguments_of(use);
  if (!arguments || arguments->size() != define.params->size()) return std::nullopt;
  std::vector<std::string> names;
  std::vector<std::string> replacements;
  for (std::size_t at = 0; at < define.params->size(); ++at) {
    const std::string_view param = (*define.params)[at];
    const std::size_t equals = param.find('=');
    const std::string_view name = base::trim(param.substr(0, equals));
    const std::string_view fallback = equals == std::string_view::npos ? "" : base::trim(param.substr(equals + 1));
    if (name.empty() || !std::ranges::all_of(name, is_identifier_byte)) return std::nullopt;
    names.emplace_back(name);
    replacements.emplace_back((*arguments)[at].empty() ? fallback : std::string_view((*arguments)[at]));
  }
  return substituted(define.body, names, replacements);
}

std::string define_text(std::string_view name, const vlog_parser::Define& define, std::optional<std::string_view> label,
                        std::optional<std::string_view> use) {
  std::string out;
  if (label) out += fmt::format("defined in `{}`\n\n", *label);
  out += fmt::format("{}`define {}", Open, name);
  if (define.params) out += fmt::format("({})", base::join(*define.params, ", "));
  if (!define.body.empty()) out += " " + define.body;
  out += Close;
  if (!use) return out;
  const std::optional<std::string> expanded = expansion(define, *use);
  if (!expanded) return out;
  std::string_view shown = *expanded;
  const std::optional<std::string_view> cut = cut_after(shown, ExpansionChars);
  std::string body(cut ? *cut : shown);
  if (cut) body += " …";
  out += fmt::format("\n\n**expands to**\n\n{}{}{}", Open, body, Close);
  if (has_macro_use(body)) out += "\n\n*one step: a nested macro use is left as written*";
  if (cut) out += fmt::format("\n\n*truncated at {} characters*", ExpansionChars);
  return out;
}

std::optional<std::string> fenced_sections(std::string_view text, const vlog_parser::LineIndex& lines, TextRange range,
                                           std::optional<TextRange> extra) {
  const std::string first = section(text, lines, range);
  const std::string second = extra ? section(text, lines, *extra) : std::string();
  if (!first.empty() && !second.empty()) return first + "\n\n" + second;
  if (!first.empty()) return first;
  if (!second.empty()) return second;
  return std::nullopt;
}

std::optional<Hover> hover_at(const Workspace& workspace, std::string_view uri, std::uint32_t offset) {
  const Document* document = workspace.document(uri);
  if (!document) return std::nullopt;
  const auto hover = [&](std::string markdown, TextRange range) {
    return Hover{std::move(markdown), document->line_index.utf16_position(document->text(), range.start),
                 document->line_index.utf16_position(document->text(), range.end)};
  };
  if (const vlog_parser::Token* use = nav::macro_use_at(*document, offset)) {
    if (const auto name = macro_name(document->tokens.text(*use))) {
      return hover(macro_card(workspace, *document, *name, document->tokens.text(*use)),
                   document->tokens.range_of(*use));
    }
  }
  const vlog_semantic::Semantics& semantics = document->semantics;
  const vlog_semantic::Reference* reference = semantics.reference_at(offset);
  std::optional<TextRange> range;
  if (reference) {
    range = reference->range;
  } else if (const auto declared = semantics.symbol_at(offset)) {
    range = semantics.symbols[*declared].name_range;
  }
  if (!range) return std::nullopt;
  const auto definition = document->external.definition_of(semantics, offset);
  if (!definition) return std::nullopt;
  if (const auto* local = std::get_if<const vlog_semantic::Symbol*>(&*definition)) {
    const vlog_semantic::Symbol& symbol = **local;
    std::string card = fmt::format("**{}** `{}`\n\n", kind_label(symbol.kind), symbol.name);
    card += fenced_sections(document->text(), document->line_index, symbol.range, symbol.second_range).value_or("");
    return hover(std::move(card), *range);
  }
  const std::optional<std::string_view> name = reference ? std::optional(reference->name) : std::nullopt;
  std::vector<std::string> entries;
  for (const Def& def : std::get<vlog_semantic::workspace::Defs>(*definition)) {
    // The index may still hold a file moved or deleted without a word from the editor.
    if (const base::Path* path = workspace.index().path_of(def.file); path && state::file_is_gone(workspace, *path))
      continue;
    entries.push_back(indexed_entry(workspace, def, name));
  }
  if (entries.empty()) return std::nullopt;
  return hover(base::join(entries, "\n\n"), *range);
}

}  // namespace tarvex_server::features::hover
