#include "tarvex_server/features/complete_inline.hpp"

#include <algorithm>
#include <array>

#include "base/utf8.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/complete_items.hpp"
#include "tarvex_server/features/complete_module.hpp"
#include "tarvex_server/features/complete_site.hpp"
#include "tarvex_server/features/complete_templates.hpp"
#include "tarvex_server/features/on_type.hpp"
#include "vlog_parser/vocabulary.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_server::features::inline_ {
namespace {

using completion::templates::Line;
using vlog_parser::Token;
using vlog_parser::TokenKind;

enum class Dialect : std::uint8_t { Both, Verilog, SystemVerilog };
enum class Condition : std::uint8_t { OpenParen, OpenScope, Both };

struct Construct {
  std::string_view keyword;
  std::array<std::string_view, 2> symbols;
  std::size_t symbol_count = 0;
  Dialect dialect = Dialect::Both;
  Condition condition = Condition::OpenParen;
  std::array<std::span<const Line>, 3> alternatives;
  std::size_t alternative_count = 1;
};

constexpr Line Cond[] = {{0, "${1:cond}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line ForSv[] = {{0, "int ${1:i} = 0; $1 < ${2:N}; $1++) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line ForV[] = {{0, "${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Case[] = {{0, "${1:sel})"}, {1, "${2:value}: $0;"}, {1, "default: ;"}, {0, "endcase"}};
constexpr Line Reset[] = {{0, "posedge ${1:clk} or negedge ${2:rst_n}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Clock[] = {{0, "posedge ${1:clk}) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Star[] = {{0, "*) begin"}, {1, "$0"}, {0, "end"}};
constexpr Line Begin[] = {{0, ""}, {1, "$0"}, {0, "end"}};
constexpr Line Fork[] = {{0, ""}, {1, "$0"}, {0, "join"}};
constexpr Line Generate[] = {{0, ""}, {1, "$0"}, {0, "endgenerate"}};
constexpr Line Module[] = {{0, " ${1:name};"}, {1, "$0"}, {0, "endmodule"}};

constexpr std::array<Construct, 13> Constructs{{
    {"if", {"("}, 1, Dialect::Both, Condition::OpenParen, {Cond}},
    {"while", {"("}, 1, Dialect::Both, Condition::OpenParen, {Cond}},
    {"for", {"("}, 1, Dialect::SystemVerilog, Condition::OpenParen, {ForSv}},
    {"for", {"("}, 1, Dialect::Verilog, Condition::OpenParen, {ForV}},
    {"case", {"("}, 1, Dialect::Both, Condition::Both, {Case}},
    {"casez", {"("}, 1, Dialect::Both, Condition::Both, {Case}},
    {"casex", {"("}, 1, Dialect::Both, Condition::Both, {Case}},
    {"always_ff", {"@", "("}, 2, Dialect::SystemVerilog, Condition::OpenParen, {Reset, Clock}, 2},
    {"always", {"@", "("}, 2, Dialect::Both, Condition::OpenParen, {Reset, Clock, Star}, 3},
    {"begin", {}, 0, Dialect::Both, Condition::OpenScope, {Begin}},
    {"fork", {}, 0, Dialect::Both, Condition::OpenScope, {Fork}},
    {"generate", {}, 0, Dialect::Both, Condition::OpenScope, {Generate}},
    {"module", {}, 0, Dialect::Both, Condition::OpenScope, {Module}},
}};

constexpr std::array<std::string_view, 41> Likely{
    "always_ff",   "always_comb", "always",    "assign",     "begin",       "logic",        "input",
    "output",      "inout",       "module",    "endmodule",  "parameter",   "localparam",   "function",
    "endfunction", "task",        "endtask",   "generate",   "endgenerate", "genvar",       "case",
    "endcase",     "default",     "initial",   "integer",    "posedge",     "negedge",      "typedef",
    "struct",      "enum",        "package",   "endpackage", "interface",   "endinterface", "foreach",
    "forever",     "return",      "automatic", "unique",     "wire",        "reg"};

constexpr std::array<std::string_view, 124> VerilogKeywords{"always",
                                                            "and",
                                                            "assign",
                                                            "automatic",
                                                            "begin",
                                                            "buf",
                                                            "bufif0",
                                                            "bufif1",
                                                            "case",
                                                            "casex",
                                                            "casez",
                                                            "cell",
                                                            "cmos",
                                                            "config",
                                                            "deassign",
                                                            "default",
                                                            "defparam",
                                                            "design",
                                                            "disable",
                                                            "edge",
                                                            "else",
                                                            "end",
                                                            "endcase",
                                                            "endconfig",
                                                            "endfunction",
                                                            "endgenerate",
                                                            "endmodule",
                                                            "endprimitive",
                                                            "endspecify",
                                                            "endtable",
                                                            "endtask",
                                                            "event",
                                                            "for",
                                                            "force",
                                                            "forever",
                                                            "fork",
                                                            "function",
                                                            "generate",
                                                            "genvar",
                                                            "highz0",
                                                            "highz1",
                                                            "if",
                                                            "ifnone",
                                                            "incdir",
                                                            "include",
                                                            "initial",
                                                            "inout",
                                                            "input",
                                                            "instance",
                                                            "integer",
                                                            "join",
                                                            "large",
                                                            "liblist",
                                                            "library",
                                                            "localparam",
                                                            "macromodule",
                                                            "medium",
                                                            "module",
                                                            "nand",
                                                            "negedge",
                                                            "nmos",
                                                            "nor",
                                                            "noshowcancelled",
                                                            "not",
                                                            "notif0",
                                                            "notif1",
                                                            "or",
                                                            "output",
                                                            "parameter",
                                                            "pmos",
                                                            "posedge",
                                                            "primitive",
                                                            "pull0",
                                                            "pull1",
                                                            "pulldown",
                                                            "pullup",
                                                            "pulsestyle_ondetect",
                                                            "pulsestyle_onevent",
                                                            "rcmos",
                                                            "real",
                                                            "realtime",
                                                            "reg",
                                                            "release",
                                                            "repeat",
                                                            "rnmos",
                                                            "rpmos",
                                                            "rtran",
                                                            "rtranif0",
                                                            "rtranif1",
                                                            "scalared",
                                                            "showcancelled",
                                                            "signed",
                                                            "small",
                                                            "specify",
                                                            "specparam",
                                                            "strong0",
                                                            "strong1",
                                                            "supply0",
                                                            "supply1",
                                                            "table",
                                                            "task",
                                                            "time",
                                                            "tran",
                                                            "tranif0",
                                                            "tranif1",
                                                            "tri",
                                                            "tri0",
                                                            "tri1",
                                                            "triand",
                                                            "trior",
                                                            "trireg",
                                                            "unsigned",
                                                            "use",
                                                            "uwire",
                                                            "vectored",
                                                            "wait",
                                                            "wand",
                                                            "weak0",
                                                            "weak1",
                                                            "while",
                                                            "wire",
                                                            "wor",
                                                            "xnor",
                                                            "xor"};

bool is_sv_keyword(std::string_view word) { return vlog_parser::is_keyword(word); }
bool is_verilog_keyword(std::string_view word) {
  return std::ranges::find(VerilogKeywords, word) != VerilogKeywords.end();
}

bool dialect_applies(Dialect dialect, bool system_verilog) {
  return dialect == Dialect::Both || (dialect == Dialect::SystemVerilog) == system_verilog;
}

bool opens_unclosed_scope(const state::Document& document, std::size_t index) {
  const Token& token = document.tokens.tokens[index];
  if (document.tokens.text(token) == "begin") return on_type::auto_end::begin_owes_an_end(document, index);
  return std::ranges::any_of(document.keyword_pairs().open_openers, [&](const state::pairs::Unmatched& open) {
    return open.range == document.tokens.range_of(token);
  });
}

std::string lines_text(std::span<const Line> lines) {
  std::string text;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (at > 0) text += '\n' + std::string(lines[at].level, '\t');
    text += lines[at].text;
  }
  return text;
}

bool plain_word(std::string_view word) {
  if (word.size() < 2 || !((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'))) return false;
  return std::ranges::all_of(word, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

bool is_white_only(std::string_view text) {
  while (!text.empty()) {
    const base::DecodedChar decoded = base::decode_char(text);
    if (!decoded.valid || !base::is_white_space(decoded.code)) return false;
    text.remove_prefix(decoded.size);
  }
  return true;
}

// The last token that ends at or before the offset, passing over the end of file.
std::optional<std::size_t> last_ending_by(const vlog_parser::TokenList& tokens, std::uint32_t offset) {
  std::size_t at = state::first_token_from(tokens.tokens, offset);
  while (at > 0) {
    --at;
    if (tokens[at].is(TokenKind::Eof)) continue;
    if (tokens.end_of(tokens[at]) <= offset) return at;
  }
  return std::nullopt;
}

std::optional<std::vector<InlineItem>> instantiation(const state::Workspace& workspace, const state::Document& document,
                                                     const Token& name, vlog_parser::Utf16Position caret,
                                                     bool enabled) {
  if (!enabled) return std::vector<InlineItem>{};
  if (!workspace.candidates.has_module(document.tokens.text(name)) ||
      !completion::site::at_instantiation_site(document, name.start()))
    return std::vector<InlineItem>{};
  const std::optional<base::Path> file =
      completion::module::nearest_definition(workspace.index(), document.tokens.text(name), document.path);
  if (!file) return std::vector<InlineItem>{};
  std::optional<std::string> text;
  if (const state::SharedView view = workspace.file_view(*file)) {
    text = std::string(view->text);
  } else if (base::Result<std::string> read = workspace.text_of(*file)) {
    text = std::move(*read);
  }
  if (!text) return std::vector<InlineItem>{};
  const auto plan = completion::module::plan_for(
      workspace.index(), document.tokens.text(name), *text,
      vlog_refactor::instantiate::Site{.semantics = &document.semantics, .offset = name.start()});
  if (!plan || plan->has_escaped_identifier()) return std::vector<InlineItem>{};
  // A `$` in a name would read as a snippet variable.
  const auto has_dollar = [](const std::string& name) { return name.contains('$'); };
  if (std::ranges::any_of(plan->params, has_dollar, &vlog_refactor::instantiate::PlanParam::name) ||
      std::ranges::any_of(plan->ports, has_dollar, &vlog_refactor::instantiate::PlanPort::name))
    return std::vector<InlineItem>{};
  const std::string rendered = plan->render_with(
      {.indent = "", .unit = "\t"},
      [](std::size_t slot, std::string_view default_text) { return completion::snippet_hole(slot, default_text); });
  const std::string_view module = document.tokens.text(name);
  if (rendered.size() <= module.size() || !rendered.starts_with(module) || rendered[module.size()] != ' ')
    return std::vector<InlineItem>{};
  const std::string written =
      vlog_refactor::with_line_ends(rendered.substr(module.size() + 1), vlog_refactor::line_break(document.text()));
  return std::vector<InlineItem>{{written, "snippet", caret, caret}};
}

}  // namespace

bool paren_is_closed(const vlog_parser::TokenList& tokens, vlog_parser::TextRange paren) {
  std::vector<vlog_parser::TextRange> open;
  for (const Token& token : tokens) {
    if (token.is(TokenKind::Symbol) && vlog_parser::spelling(token.sym()) == "(")
      open.push_back(tokens.range_of(token));
    if (token.is(TokenKind::Symbol) && vlog_parser::spelling(token.sym()) == ")" && !open.empty()) {
      const vlog_parser::TextRange popped = open.back();
      open.pop_back();
      if (popped == paren) return true;
    }
  }
  return false;
}

std::optional<std::vector<InlineItem>> construct(bool enabled, const state::Document& document, std::size_t token,
                                                 vlog_parser::Utf16Position caret) {
  const std::span<const Token> tokens = document.tokens.tokens;
  if (!enabled || token >= tokens.size()) return std::nullopt;
  const bool system_verilog = completion::templates::dialect(document.path);
  for (const Construct& entry : Constructs) {
    if (!dialect_applies(entry.dialect, system_verilog) || token < entry.symbol_count) continue;
    const std::size_t keyword = token - entry.symbol_count;
    if (!tokens[keyword].is(TokenKind::Keyword) || document.tokens.text(tokens[keyword]) != entry.keyword) continue;
    bool symbols = true;
    for (std::size_t at = 0; at < entry.symbol_count; ++at) {
      const Token& symbol = tokens[keyword + 1 + at];
      symbols = symbols && symbol.is(TokenKind::Symbol) && vlog_parser::spelling(symbol.sym()) == entry.symbols[at];
    }
    if (!symbols) continue;
    const bool paren_open =
        entry.symbol_count == 0 || !paren_is_closed(document.tokens, document.tokens.range_of(tokens[token]));
    const bool scope_open = entry.condition == Condition::OpenParen || opens_unclosed_scope(document, keyword);
    if (entry.condition != Condition::OpenScope && !paren_open) return std::nullopt;
    if (!scope_open) return std::nullopt;
    std::vector<InlineItem> items;
    for (std::size_t at = 0; at < entry.alternative_count; ++at)
      items.push_back({lines_text(entry.alternatives[at]), "snippet", caret, caret});
    return items;
  }
  return std::nullopt;
}

std::optional<std::string_view> best_keyword(std::string_view word, bool system_verilog) {
  const bool word_is_keyword = is_sv_keyword(word);
  const auto acceptable = [&](std::string_view candidate) {
    return candidate.size() > word.size() && candidate.starts_with(word) && is_sv_keyword(candidate) &&
           (system_verilog || is_verilog_keyword(candidate)) && (!word_is_keyword || candidate[word.size()] == '_');
  };
  for (const std::string_view candidate : Likely) {
    if (acceptable(candidate)) return candidate;
  }
  std::optional<std::string_view> best;
  for (const std::string_view candidate : vlog_parser::reserved_words()) {
    if (!acceptable(candidate)) continue;
    if (!best || candidate.size() < best->size() || (candidate.size() == best->size() && candidate < *best))
      best = candidate;
  }
  return best;
}

std::optional<InlineItem> keyword_ghost(bool enabled, const state::Document& document, std::size_t token,
                                        vlog_parser::Utf16Position caret, const std::optional<Selected>& selected) {
  const std::span<const Token> tokens = document.tokens.tokens;
  if (!enabled || token >= tokens.size()) return std::nullopt;
  const Token& typed = tokens[token];
  if (!typed.is(TokenKind::Ident) && !typed.is(TokenKind::Keyword)) return std::nullopt;
  const std::string_view word = document.tokens.text(typed);
  if (!plain_word(word)) return std::nullopt;
  if (token > 0) {
    const Token& before = tokens[token - 1];
    if (before.is(TokenKind::Symbol) &&
        (vlog_parser::spelling(before.sym()) == "`" || vlog_parser::spelling(before.sym()) == "." ||
         vlog_parser::spelling(before.sym()) == "::"))
      return std::nullopt;
  }
  if (!document.semantics.symbols_named(word).empty()) return std::nullopt;
  const bool system_verilog = completion::templates::dialect(document.path);
  const vlog_parser::Utf16Position start = document.line_index.utf16_position(document.text(), typed.start());
  if (selected && selected->start == start && selected->end == caret) {
    const std::string_view text = selected->text;
    if (text.size() > word.size() && text.starts_with(word) && is_sv_keyword(text) &&
        (system_verilog || is_verilog_keyword(text)))
      return InlineItem{std::string(text), "snippet", start, caret};
    return std::nullopt;
  }
  const std::optional<std::string_view> keyword = best_keyword(word, system_verilog);
  if (!keyword) return std::nullopt;
  return InlineItem{std::string(keyword->substr(word.size())), "snippet", caret, caret};
}

std::vector<InlineItem> propose(const state::Workspace& workspace, const state::Document& document, std::uint32_t caret,
                                vlog_parser::Utf16Position position, const Switches& switches,
                                const std::optional<Selected>& selected) {
  const std::string_view text = document.text();
  const std::span<const Token> tokens = document.tokens.tokens;
  if (tokens.empty()) return {};
  const std::size_t feed = text.find('\n', caret);
  if (!is_white_only(text.substr(caret, feed == std::string_view::npos ? std::string_view::npos : feed - caret)))
    return {};
  if (caret >= 1 && text[caret - 1] == ' ' && (caret == 1 || text[caret - 2] != ' ')) {
    const std::optional<std::size_t> name = last_ending_by(document.tokens, caret - 1);
    if (name && document.tokens.end_of(tokens[*name]) == caret - 1 && tokens[*name].is(TokenKind::Ident))
      return *instantiation(workspace, document, tokens[*name], position, switches.instantiation);
  }
  const std::optional<std::size_t> last = last_ending_by(document.tokens, caret);
  if (!last || document.tokens.end_of(tokens[*last]) != caret) return {};
  if (!tokens[*last].is(TokenKind::Ident)) {
    if (auto items = construct(switches.templates, document, *last, position); items && !items->empty()) return *items;
  }
  if (auto item = keyword_ghost(switches.keywords, document, *last, position, selected)) return {*item};
  return {};
}

}  // namespace tarvex_server::features::inline_
