#include "tarvex_server/features/complete_member.hpp"

#include <algorithm>
#include <set>

#include "tarvex_server/features/complete_site.hpp"
#include "tarvex_server/features/signature.hpp"
#include "vlog_semantic/completion.hpp"
#include "vlog_semantic/workspace/members.hpp"

namespace tarvex_server::features::completion::member {
namespace {

using vlog_parser::Sym;
using vlog_parser::Token;
using vlog_parser::TokenKind;
using vlog_semantic::ScopeId;
using vlog_semantic::SymbolKind;

enum class Insert : std::uint8_t { Plain, Entry, EntrySnippet };

struct Member {
  std::string label;
  std::string detail;
  Insert insert = Insert::Plain;
  std::string snippet;
  bool connected = false;
  SymbolKind kind = SymbolKind::Var;
};

class Members {
 public:
  void push(Member member) {
    if (labels_.insert(member.label).second) list.push_back(std::move(member));
  }
  std::vector<Member> list;

 private:
  std::set<std::string> labels_;
};

bool plain_name(std::string_view label) {
  return !label.empty() && std::ranges::all_of(label, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Way A: the ports or parameters of the module whose list holds the word.
std::optional<Members> connection_members(const state::Workspace& workspace, const state::Document& document,
                                          const word::Word& word, bool snippets) {
  if (word.start == 0) return std::nullopt;
  const vlog_parser::TokenList& tokens = document.tokens;
  const std::optional<signature::EnclosingList> list = signature::enclosing_list(tokens, word.start);
  if (!list || list->open >= tokens.size()) return std::nullopt;
  std::int64_t nested = 0;
  for (std::size_t at = list->open + 1; at < tokens.size() && tokens[at].start() < word.start; ++at) {
    if (tokens[at].is(Sym::LParen)) ++nested;
    if (tokens[at].is(Sym::RParen)) --nested;
  }
  if (nested != 0) return std::nullopt;

  std::set<std::string_view> connected;
  std::int64_t depth = 0;
  for (std::size_t at = list->open + 1; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.is(Sym::LParen)) ++depth;
    if (token.is(Sym::RParen) && depth-- == 0) break;
    if (depth == 0 && token.is(Sym::Dot) && token.start() + 1 != word.start && at + 1 < tokens.size() &&
        tokens[at + 1].is(TokenKind::Ident))
      connected.insert(tokens.text(tokens[at + 1]));
  }

  const site::EntrySite entry = site::EntrySite::at(document, word.start, list->port_list, snippets);
  const SymbolKind wanted = list->port_list ? SymbolKind::Port : SymbolKind::Param;
  Members members;
  const auto add = [&](std::string_view label, SymbolKind kind, std::string detail) {
    Member member{.label = std::string(label),
                  .detail = std::move(detail),
                  .insert = Insert::Entry,
                  .connected = connected.contains(label),
                  .kind = kind};
    if (entry.needs_value && plain_name(label)) {
      member.insert = Insert::EntrySnippet;
      member.snippet = member.label + "(" + snippet_hole(1, entry.names.contains(label) ? label : "") + ")";
    }
    members.push(std::move(member));
  };
  if (const std::optional<ScopeId> body = document.semantics.instantiable_scope(list->module)) {
    if (!document.semantics.scopes.contains(*body)) return std::nullopt;
    for (const vlog_semantic::SymbolId id : document.semantics.scopes[*body].symbols) {
      const vlog_semantic::Symbol& symbol = document.semantics.symbols[id];
      if (symbol.kind == wanted) add(symbol.name, symbol.kind, declaration_detail(document, symbol));
    }
  } else {
    for (const auto& [name, defs] : workspace.index().members_of(list->module)) {
      for (const vlog_semantic::workspace::Def& def : defs) {
        if (def.kind != wanted) continue;
        add(name, def.kind, indexed_detail(def.kind, def.type_name));
        break;
      }
    }
  }
  return members;
}

void add_indexed(Members& members, const state::Workspace& workspace, std::string_view path, bool hierarchical) {
  const auto reach =
      hierarchical ? vlog_semantic::workspace::Reach::Hierarchical : vlog_semantic::workspace::Reach::Ordinary;
  for (const vlog_semantic::workspace::NamedDef& named :
       vlog_semantic::workspace::members_of_chain_in(workspace.index(), path, reach)) {
    members.push({.label = std::string(named.name),
                  .detail = indexed_detail(named.def->kind, named.def->type_name),
                  .kind = named.def->kind});
  }
}

void add_local(Members& members, const state::Workspace& workspace, const state::Document& document, ScopeId scope) {
  const vlog_semantic::resolve::ExtendsChain chain = vlog_semantic::resolve::extends_chain(document.semantics, scope);
  for (const ScopeId link : chain.scopes) {
    for (const vlog_semantic::SymbolId id : document.semantics.scopes[link].symbols) {
      const vlog_semantic::Symbol& symbol = document.semantics.symbols[id];
      members.push(
          {.label = std::string(symbol.name), .detail = declaration_detail(document, symbol), .kind = symbol.kind});
    }
  }
  if (!chain.outside.empty()) {
    const std::size_t separator = chain.outside.rfind("::");
    add_indexed(members, workspace,
                separator == std::string_view::npos ? chain.outside : chain.outside.substr(separator + 2), false);
  }
}

void add_owner(Members& members, const state::Workspace& workspace, const state::Document& document,
               const vlog_semantic::resolve::MemberOwner& owner) {
  if (owner.scope) {
    add_local(members, workspace, document, *owner.scope);
    return;
  }
  // The first outside owner that has members.
  for (const vlog_semantic::resolve::OutsideOwner& outside : owner.outside) {
    const std::size_t before = members.list.size();
    add_indexed(members, workspace, outside.name, outside.hierarchical);
    if (members.list.size() > before) return;
  }
}

// Way C: `p::q::` walked through the scopes of this file as long as it stays in them.
std::optional<vlog_semantic::resolve::MemberOwner> scoped_owner(const state::Document& document, ScopeId scope,
                                                                std::string_view path) {
  std::vector<std::string_view> segments;
  for (std::size_t from = 0;;) {
    const std::size_t separator = path.find("::", from);
    segments.push_back(
        path.substr(from, separator == std::string_view::npos ? std::string_view::npos : separator - from));
    if (separator == std::string_view::npos) break;
    from = separator + 2;
  }
  const vlog_semantic::Semantics& model = document.semantics;
  vlog_semantic::resolve::MemberOwner owner = vlog_semantic::resolve::unit_scope(model, scope, segments.front());
  std::optional<std::string> name =
      owner.scope || owner.outside.empty() ? std::nullopt : std::optional(owner.outside.front().name);
  std::optional<ScopeId> local = owner.scope;
  for (std::size_t at = 1; at < segments.size(); ++at) {
    if (local) {
      const std::optional<vlog_semantic::SymbolId> found = model.declared_in(*local, segments[at]);
      if (!found) return std::nullopt;
      const vlog_semantic::Symbol& symbol = model.symbols[*found];
      if (!is_any_of(symbol.kind, SymbolKind::Class, SymbolKind::Package, SymbolKind::Module, SymbolKind::Interface) ||
          !symbol.body_scope)
        return std::nullopt;
      local = symbol.body_scope;
    } else if (name) {
      *name += "::";
      *name += segments[at];
    } else {
      return std::nullopt;
    }
  }
  if (local) return vlog_semantic::resolve::MemberOwner{.scope = local};
  if (name) return vlog_semantic::resolve::MemberOwner{.outside = {{.name = *name}}};
  return std::nullopt;
}

std::optional<Members> path_members(const state::Workspace& workspace, const state::Document& document,
                                    const word::Word& word) {
  const std::optional<ScopeId> scope = site::innermost_scope(document, word.start);
  if (!scope || !word.spine) return std::nullopt;
  std::optional<vlog_semantic::resolve::MemberOwner> owner;
  if (word.access == word::Access::Dotted) {
    std::vector<std::string_view> spine{word.spine->head};
    for (const std::string& segment : word.spine->segments) spine.push_back(segment);
    owner = vlog_semantic::resolve::spine_site(document.semantics, *scope, spine);
  } else {
    owner = scoped_owner(document, *scope, word.spine->head);
  }
  if (!owner || (!owner->scope && owner->outside.empty())) return std::nullopt;
  Members members;
  add_owner(members, workspace, document, *owner);
  return members;
}

}  // namespace

std::string indexed_detail(SymbolKind kind, std::string_view type_text) {
  std::string detail(kind_word(kind));
  if (!type_text.empty()) {
    detail += " — ";
    detail += type_text;
  }
  return detail;
}

bool better(const state::Query::Score& a, std::string_view a_label, const state::Query::Score& b,
            std::string_view b_label) {
  if (a.class_ != b.class_) return a.class_ < b.class_;
  if (a.points != b.points) return a.points > b.points;
  return state::candidates::name_less(a_label, b_label);
}

std::optional<List> member_answer(const state::Workspace& workspace, const state::Document& document,
                                  const word::Word& word, std::uint32_t caret, bool snippets) {
  const bool connection = word.access == word::Access::Dotted && !word.spine;
  std::optional<Members> found =
      connection ? connection_members(workspace, document, word, snippets) : path_members(workspace, document, word);
  if (!found) return std::nullopt;
  std::vector<Member> members = std::move(found->list);

  const std::string_view typed = word.prefix;
  const bool short_word = typed.size() < 3;
  if (short_word) {
    std::erase_if(members, [&](const Member& member) { return !prefix_matches(member.label, typed); });
  } else {
    const state::Query query(typed);
    std::vector<std::pair<state::Query::Score, Member>> scored;
    for (Member& member : members) {
      if (const auto score = query.score(member.label)) scored.emplace_back(*score, std::move(member));
    }
    std::ranges::stable_sort(
        scored, [](const auto& a, const auto& b) { return better(a.first, a.second.label, b.first, b.second.label); });
    members.clear();
    for (auto& [score, member] : scored) members.push_back(std::move(member));
  }
  std::ranges::stable_sort(members, {}, &Member::connected);

  const auto position = [&](std::uint32_t offset) {
    return document.line_index.utf16_position(document.text(), offset);
  };
  Items items(Range{position(word.start), position(std::max(word.start, caret))});
  for (Member& member : members) {
    if (items.full()) {
      items.mark_incomplete();
      break;
    }
    if (member.insert == Insert::Plain) {
      items.simple(member.label, item_kind(member.kind), '0', std::move(member.detail));
      continue;
    }
    if (items.has(member.label)) continue;
    const bool snippet = member.insert == Insert::EntrySnippet;
    items.push({.label = member.label,
                .kind = member.kind == SymbolKind::Port ? ItemKind::Field : ItemKind::Constant,
                .detail = std::move(member.detail),
                .description = member.connected ? std::optional<std::string>("connected") : std::nullopt,
                .sort_text = (member.connected ? "1" : "0") + member.label,
                .format = snippet ? TextFormat::Snippet : TextFormat::Plain,
                .new_text = snippet ? member.snippet : member.label});
  }
  const Range range = items.range();
  std::optional<List> list = std::move(items).finish();
  if (!list) list = List{.range = range};
  if ((short_word && !typed.empty()) || list->items.empty()) list->incomplete = true;
  return list;
}

}  // namespace tarvex_server::features::completion::member
