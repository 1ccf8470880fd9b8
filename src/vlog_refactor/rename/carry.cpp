#include "vlog_refactor/rename/carry.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "vlog_refactor/rename/home.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::rename::carry {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;

namespace {

struct Invocation {
  std::string_view name;
  Arguments arguments;
};

// The macro invocations of a body with an argument list, nested ones too, in the order of their backquotes.
std::vector<Invocation> invocations(std::string_view body) {
  std::vector<Invocation> found;
  std::size_t at = 0;
  while (at < body.size()) {
    const char c = body[at];
    if (c == '"') {
      const std::size_t end = skip_string(body, at + 1);
      if (end >= body.size() && (end == 0 || body[end - 1] != '"' || end == at + 1)) return found;
      at = end;
    } else if (body.substr(at).starts_with("/*")) {
      const std::size_t end = body.find("*/", at + 2);
      if (end == std::string_view::npos) return found;
      at = end + 2;
    } else if (body.substr(at).starts_with("//")) {
      const std::size_t end = body.find('\n', at);
      at = end == std::string_view::npos ? body.size() : end;
    } else if (c == '`') {
      if (at + 1 < body.size() && (body[at + 1] == '"' || body[at + 1] == '`')) {
        at += 2;
        continue;
      }
      std::size_t end = at + 1;
      while (end < body.size() && is_word_char(body[end])) ++end;
      const std::string_view name = body.substr(at + 1, end - at - 1);
      const std::size_t after = body.size() - base::trim_start(body.substr(end)).size();
      if (!name.empty() && after < body.size() && body[after] == '(') {
        found.push_back({name, split_arguments(body.substr(after + 1))});
      }
      at = end > at + 1 ? end : at + 1;
    } else {
      ++at;
    }
  }
  return found;
}

bool body_binds(std::string_view body, std::string_view unit) {
  if (!contains_word(body, "bind")) return false;
  const auto tokens = vlog_parser::tokenize(body);
  return !tokens || !binds_into(*tokens, unit).empty();
}

std::string_view param_name(std::string_view param) {
  return base::trim(param.substr(0, std::min(param.find('='), param.size())));
}

}  // namespace

void push_defines(MacroTable& table, std::span<const vlog_parser::Define> defines) {
  for (const vlog_parser::Define& define : defines) {
    MacroDef def{.params = define.params.value_or(std::vector<std::string>{}), .body = define.body};
    const auto at = table.find(define.name);
    if (at == table.end()) {
      table.emplace(define.name, std::vector<MacroDef>{std::move(def)});
    } else {
      at->second.push_back(std::move(def));
    }
  }
}

MacroTable macro_table(const scope::Scope& scope) {
  MacroTable table;
  for (std::size_t position = 0; position < scope.size(); ++position) {
    const auto id = scope.file_id(position);
    const auto* facts = id ? scope.index().facts_of(*id) : nullptr;
    if (facts) push_defines(table, facts->defines);
  }
  return table;
}

std::vector<TextRange> binds_into(const vlog_parser::TokenList& tokens, std::string_view unit) {
  // Where the unit is instantiated: the instance names that follow it, directly or after `#(...)` or `(...)`.
  std::set<std::string_view> instances;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind() != TokenKind::Ident || tokens.text(tokens[i]) != unit) continue;
    std::size_t at = i + 1;
    if (tokens[at].is(Sym::Hash)) {
      ++at;
      if (at + 1 >= tokens.size() || !tokens[at].is(Sym::LParen)) continue;
      std::size_t depth = 0;
      for (; at < tokens.size(); ++at) {
        if (tokens[at].is(Sym::LParen)) ++depth;
        if (tokens[at].is(Sym::RParen) && --depth == 0) break;
      }
      if (at >= tokens.size()) continue;
      ++at;
    }
    if (at < tokens.size() && tokens[at].kind() == TokenKind::Ident) instances.insert(tokens.text(tokens[at]));
  }
  std::vector<TextRange> ranges;
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind() != TokenKind::Ident || tokens.text(tokens[i]) != "bind") continue;
    const Token& target = tokens[i + 1];
    const bool hierarchical = i + 2 < tokens.size() && (tokens[i + 2].is(Sym::Dot) || tokens[i + 2].is(Sym::LBracket));
    const bool binds = hierarchical || tokens.text(target) == unit || instances.contains(tokens.text(target));
    if (!binds) continue;
    for (std::size_t at = i; at < tokens.size(); ++at) {
      if (tokens[at].is(Sym::Semi)) {
        ranges.push_back({tokens[i].start(), std::max(tokens[i].start(), tokens.end_of(tokens[at]))});
        break;
      }
    }
  }
  return ranges;
}

bool file_binds_into(std::string_view text, std::string_view unit, const Carriers& carriers) {
  if (!carriers.binders.empty() && text.contains('`')) {
    for (const std::string_view name : home::macro_names(text)) {
      if (carriers.binders.contains(name)) return true;
    }
  }
  if (!contains_word(text, "bind")) return false;
  const auto tokens = vlog_parser::tokenize(text);
  return !tokens || !binds_into(*tokens, unit).empty();
}

Carriers Carriers::of(const MacroTable& macros, std::string_view unit) {
  Carriers result;
  std::map<std::string_view, std::set<std::string_view>> calls;
  for (const auto& [name, defs] : macros) {
    if (std::ranges::any_of(defs, [&](const MacroDef& def) { return body_binds(def.body, unit); })) {
      result.binders.insert(name);
      continue;
    }
    auto& called = calls[name];
    for (const MacroDef& def : defs) {
      for (const std::string_view invoked : home::macro_names(def.body)) called.insert(invoked);
    }
  }
  for (bool added = true; added;) {
    added = false;
    for (const auto& [name, called] : calls) {
      if (result.binders.contains(name)) continue;
      if (std::ranges::any_of(called, [&](std::string_view c) { return result.binders.contains(c); })) {
        result.binders.insert(std::string(name));
        added = true;
      }
    }
  }

  std::map<std::string_view, std::vector<bool>> carries, carrying_use;
  std::map<std::string_view, std::vector<std::vector<std::pair<std::string_view, std::size_t>>>> passes;
  for (const auto& [name, defs] : macros) {
    if (result.binders.contains(name)) continue;
    std::size_t n = 0;
    for (const MacroDef& def : defs) n = std::max(n, def.params.size());
    carries[name].assign(n, true);
    carrying_use[name].assign(n, false);
    passes[name].resize(n);
  }
  for (const auto& [name, defs] : macros) {
    if (result.binders.contains(name)) continue;
    for (const MacroDef& def : defs) {
      const auto listed = invocations(def.body);
      for (std::size_t i = 0; i < def.params.size(); ++i) {
        const std::string_view param = param_name(def.params[i]);
        if (param.empty() || !contains_word(def.body, param)) continue;
        if (spellings(def.body, param).dotted) {
          carrying_use[name][i] = true;
          continue;
        }
        for (const Invocation& invocation : listed) {
          for (std::size_t k = 0; k < invocation.arguments.texts.size(); ++k) {
            if (!contains_word(invocation.arguments.texts[k], param)) continue;
            const auto callee = carries.find(invocation.name);
            if (result.binders.contains(invocation.name) || callee == carries.end() || callee->second.size() < k + 1) {
              carrying_use[name][i] = true;
            } else {
              passes[name][i].emplace_back(callee->first, k);
            }
          }
        }
      }
    }
  }
  for (bool cleared = true; cleared;) {
    cleared = false;
    for (auto& [name, positions] : passes) {
      for (std::size_t i = 0; i < positions.size(); ++i) {
        if (!carries[name][i] || carrying_use[name][i]) continue;
        const bool still =
            std::ranges::any_of(positions[i], [&](const auto& pair) { return carries[pair.first][pair.second]; });
        if (!still) {
          carries[name][i] = false;
          cleared = true;
        }
      }
    }
  }
  for (const auto& [name, defs] : macros) {
    if (result.binders.contains(name)) {
      result.carriers.emplace(name, std::nullopt);
    } else {
      result.carriers.emplace(name, carries[name]);
    }
  }
  return result;
}

}  // namespace vlog_refactor::rename::carry
