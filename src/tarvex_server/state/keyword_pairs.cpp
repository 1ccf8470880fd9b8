#include "tarvex_server/state/keyword_pairs.hpp"

#include <algorithm>
#include <array>

namespace tarvex_server::state::pairs {
namespace {

using vlog_parser::Token;
using vlog_parser::TokenKind;

constexpr std::string_view End[] = {"end"};
constexpr std::string_view Join[] = {"join", "join_any", "join_none"};
constexpr std::string_view Endcase[] = {"endcase"};
constexpr std::string_view Endmodule[] = {"endmodule"};
constexpr std::string_view Endfunction[] = {"endfunction"};
constexpr std::string_view Endtask[] = {"endtask"};
constexpr std::string_view Endgenerate[] = {"endgenerate"};
constexpr std::string_view Endinterface[] = {"endinterface"};
constexpr std::string_view Endpackage[] = {"endpackage"};
constexpr std::string_view Endclass[] = {"endclass"};
constexpr std::string_view Endprogram[] = {"endprogram"};
constexpr std::string_view Endproperty[] = {"endproperty"};
constexpr std::string_view Endsequence[] = {"endsequence"};
constexpr std::string_view Endclocking[] = {"endclocking"};
constexpr std::string_view Endgroup[] = {"endgroup"};
constexpr std::string_view Endspecify[] = {"endspecify"};
constexpr std::string_view Endprimitive[] = {"endprimitive"};
constexpr std::string_view Endtable[] = {"endtable"};
constexpr std::string_view Endchecker[] = {"endchecker"};
constexpr std::string_view Endconfig[] = {"endconfig"};

constexpr std::array<Rule, 24> Rules{{
    {"begin", End},
    {"fork", Join},
    {"case", Endcase},
    {"casex", Endcase},
    {"casez", Endcase},
    {"randcase", Endcase},
    {"module", Endmodule},
    {"macromodule", Endmodule},
    {"function", Endfunction},
    {"task", Endtask},
    {"generate", Endgenerate},
    {"interface", Endinterface},
    {"package", Endpackage},
    {"class", Endclass},
    {"program", Endprogram},
    {"property", Endproperty},
    {"sequence", Endsequence},
    {"clocking", Endclocking},
    {"covergroup", Endgroup},
    {"specify", Endspecify},
    {"primitive", Endprimitive},
    {"table", Endtable},
    {"checker", Endchecker},
    {"config", Endconfig},
}};

constexpr std::size_t BeginRule = 0;
constexpr std::size_t ForkRule = 1;

// A keyword's text is its spelling, and no other token is spelt like a keyword; empty for any other token.
std::string_view keyword_text(const Token& token) { return vlog_parser::spelling(token.kw()); }

bool is_keyword(const Token& token, std::string_view word) {
  return token.is(TokenKind::Keyword) && keyword_text(token) == word;
}
bool is_symbol(const Token& token, std::string_view text) {
  return token.is(TokenKind::Symbol) && vlog_parser::spelling(token.sym()) == text;
}

// The opener that a closer answers to when it is left over.
std::string_view counterpart_of(std::string_view closer) {
  for (const Rule& rule : Rules) {
    if (std::ranges::find(rule.closers, closer) != rule.closers.end()) return rule.opener;
  }
  return {};
}

// What the rules make of each keyword, worked out once: the scans ask it of every keyword token they meet.
struct Roles {
  std::optional<std::size_t> opens;  // the rule that the keyword opens
  bool closes = false;               // whether some rule closes with it
};

const std::array<Roles, std::size(vlog_parser::KeywordSpellings)>& keyword_roles() {
  static const auto roles = [] {
    std::array<Roles, std::size(vlog_parser::KeywordSpellings)> table{};
    const auto role = [&](std::string_view word) -> Roles& {
      return table[static_cast<std::uint8_t>(vlog_parser::keyword_of(word))];
    };
    for (std::size_t at = 0; at < Rules.size(); ++at) {
      role(Rules[at].opener).opens = at;
      for (const std::string_view closer : Rules[at].closers) role(closer).closes = true;
    }
    table[static_cast<std::uint8_t>(vlog_parser::Kw::None)] = {};
    return table;
  }();
  return roles;
}

struct Frame {
  std::size_t rule = 0;
  vlog_parser::TextRange range;
  std::uint32_t depth = 0;
};

bool is_block(std::size_t rule) { return rule == BeginRule || rule == ForkRule; }

}  // namespace

std::span<const Rule> rules() { return Rules; }

bool is_closer(vlog_parser::Kw keyword) { return keyword_roles()[static_cast<std::uint8_t>(keyword)].closes; }

bool opens_a_scope(std::span<const Token> tokens, std::size_t index) {
  const Token& token = tokens[index];
  const Token* before = index > 0 ? &tokens[index - 1] : nullptr;
  const Token* after = index + 1 < tokens.size() ? &tokens[index + 1] : nullptr;
  const Token* second = index + 2 < tokens.size() ? &tokens[index + 2] : nullptr;
  const std::string_view word = keyword_text(token);
  if (word == "fork") return !(before && (is_keyword(*before, "wait") || is_keyword(*before, "disable")));
  if (word == "interface") {
    if (before && (is_keyword(*before, "virtual") || is_symbol(*before, "(") || is_symbol(*before, ","))) return false;
    return !(after && is_keyword(*after, "class"));
  }
  if (word == "property" || word == "sequence") return after && after->is(TokenKind::Ident);
  if (word == "clocking") {
    // In a modport's list, `clocking cb` names a clocking block.
    if (before && (is_symbol(*before, "(") || is_symbol(*before, ","))) return false;
    return !(after && after->is(TokenKind::Ident) && second && is_symbol(*second, ";"));
  }
  if (word == "function") return !(before && is_keyword(*before, "with"));
  return true;
}

std::optional<std::span<const std::string_view>> opens_scope_at(std::span<const Token> tokens, std::size_t index) {
  if (index >= tokens.size()) return std::nullopt;
  const std::optional<std::size_t> rule = keyword_roles()[static_cast<std::uint8_t>(tokens[index].kw())].opens;
  if (!rule || !opens_a_scope(tokens, index)) return std::nullopt;
  return Rules[*rule].closers;
}

ScopeAnalysis analyze(const vlog_parser::TokenList& list) {
  const std::span<const Token> tokens = list.tokens;
  ScopeAnalysis analysis;
  std::vector<Frame> stack;
  std::array<std::uint32_t, Rules.size()> open{};
  std::uint32_t depth = 0;
  bool prototype = false;
  const auto pop = [&](const Frame& frame) {
    if (open[frame.rule] > 0) --open[frame.rule];
    if (is_block(frame.rule) && depth > 0) --depth;
  };
  for (std::size_t index = 0; index < tokens.size(); ++index) {
    const Token& token = tokens[index];
    if (is_symbol(token, ";")) {
      prototype = false;
      continue;
    }
    if (!token.is(TokenKind::Keyword)) continue;
    const std::string_view word = keyword_text(token);
    if (word == "pure" || word == "typedef" || word == "extern" || word == "import" || word == "export") {
      prototype = true;
      continue;
    }
    const Roles& roles = keyword_roles()[static_cast<std::uint8_t>(token.kw())];
    if (const std::optional<std::size_t> rule = roles.opens) {
      if (!prototype && opens_a_scope(tokens, index)) {
        stack.push_back({*rule, list.range_of(token), depth});
        ++open[*rule];
        if (is_block(*rule)) ++depth;
      }
      continue;
    }
    if (!roles.closes) continue;
    const std::string_view counterpart = counterpart_of(word);
    const auto closes = [&](std::size_t rule) {
      return std::ranges::find(Rules[rule].closers, word) != Rules[rule].closers.end();
    };
    bool any_open = false;
    for (std::size_t rule = 0; rule < Rules.size() && !any_open; ++rule) any_open = open[rule] > 0 && closes(rule);
    const auto found =
        std::find_if(stack.rbegin(), stack.rend(), [&](const Frame& frame) { return closes(frame.rule); });
    if (!any_open || found == stack.rend()) {
      analysis.stray_closers.push_back({word, counterpart, list.range_of(token)});
      continue;
    }
    const std::size_t position = static_cast<std::size_t>(stack.rend() - found) - 1;
    for (std::size_t above = position + 1; above < stack.size(); ++above) {
      const Frame& frame = stack[above];
      analysis.open_openers.push_back({Rules[frame.rule].opener, Rules[frame.rule].closers.front(), frame.range});
      pop(frame);
    }
    const Frame frame = stack[position];
    pop(frame);
    analysis.pairs.push_back({Rules[frame.rule].opener, frame.range, list.range_of(token), frame.depth});
    stack.resize(position);
  }
  for (const Frame& frame : stack)
    analysis.open_openers.push_back({Rules[frame.rule].opener, Rules[frame.rule].closers.front(), frame.range});
  std::ranges::stable_sort(analysis.pairs, {}, [](const Pair& pair) { return pair.open.start; });
  std::ranges::stable_sort(analysis.open_openers, {}, [](const Unmatched& entry) { return entry.range.start; });
  std::ranges::stable_sort(analysis.stray_closers, {}, [](const Unmatched& entry) { return entry.range.start; });
  return analysis;
}

}  // namespace tarvex_server::state::pairs
