#include "vlog_parser/parser/split.hpp"

#include <span>

#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

int bracket_step(const Token& token) { return opens_bracket(token) - closes_bracket(token); }
int block_step(const Token& token) { return opens_block(token) - closes_block(token); }
int depth_step(const Token& token) { return opens_conditional(token) - closes_conditional(token); }

const Token* past_end_label(const Token& end_keyword) {
  const Token* const next = &end_keyword + 1;
  return next->is(Sym::Colon) && next[1].is(TokenKind::Ident) ? next + 2 : next;
}

// Walks over tokens as a preprocessor would see them if it always took the first branch.
class FirstBranches {
 public:
  FirstBranches(const Token& from, base::FunctionRef<bool()> may_look_further, std::uint32_t open_regions = 0)
      : next_(&from), may_look_further_(may_look_further), open_regions_(open_regions) {}

  // The next token, or null at a dead end. For an `else or `elsif it is the `endif of their region.
  const Token* advance() {
    const Token* token = step();
    if (!token) return nullptr;
    const RegionStep region = region_step(*token);
    if (region == RegionStep::Opens) ++open_regions_;
    if (region == RegionStep::None || region == RegionStep::Opens) return token;
    if (open_regions_ == 0) return nullptr;
    --open_regions_;
    for (int depth = region == RegionStep::Continues ? 1 : 0; depth > 0; depth += depth_step(*token)) {
      token = step();
      if (!token) return nullptr;
    }
    return token;
  }

  // Takes the branch that begins with the next token after all.
  void enter_next_branch() { ++next_; }

  const Token& next() const { return *next_; }
  std::uint32_t open_regions() const { return open_regions_; }

 private:
  const Token* step() { return next_->is(TokenKind::Eof) || !may_look_further_() ? nullptr : next_++; }

  const Token* next_;
  base::FunctionRef<bool()> may_look_further_;
  std::uint32_t open_regions_;
};

struct Balance {
  int brackets = 0;
  int blocks = 0;

  // False at a closer without an opener.
  bool step(const Token& token) {
    brackets += bracket_step(token);
    blocks += block_step(token);
    return brackets >= 0 && blocks >= 0;
  }
  bool even() const { return brackets == 0 && blocks == 0; }
};

// The token after a branch that `token` ends, if it is one that can.
const Token* past_branch(const Token& token) {
  if (token.is(Sym::Semi)) return &token + 1;
  return closes_block(token) ? past_end_label(token) : nullptr;
}

// The end of a region that begins with `else`, or of the statement that it leaves open.
const Token* past_else_region(const Token& directive, base::FunctionRef<bool()> may_look_further) {
  FirstBranches walk(directive, may_look_further);
  Balance balance;
  bool in_region = true;
  bool code_seen = false;
  while (const Token* token = walk.advance()) {
    if (!balance.step(*token)) return nullptr;
    code_seen |= !token->is(TokenKind::Directive);
    if (walk.open_regions() > 0) {
      // The `else` may stand in a later branch, after empty ones.
      while (!code_seen && walk.open_regions() == 1 && region_step(walk.next()) == RegionStep::Continues) {
        walk.enter_next_branch();
      }
    } else if (std::exchange(in_region, false)) {
      if (balance.even()) return &walk.next();
    } else if (const Token* end = balance.even() ? past_branch(*token) : nullptr) {
      return end;
    }
  }
  return nullptr;
}

struct ElseBranch {
  const Token* end = nullptr;
  bool is_if = false;  // so that another `else` may follow
};

ElseBranch scan_else_branch(const Token& else_keyword, base::FunctionRef<bool()> may_look_further) {
  FirstBranches walk(next_of(else_keyword), may_look_further);
  Balance balance;
  bool at_start = true;
  bool is_if = false;
  while (const Token* token = walk.advance()) {
    if (token->is(TokenKind::Directive)) continue;
    if (at_start && walk.open_regions() == 0 && balance.even() && !is_branch_qualifier(*token)) {
      at_start = false;
      is_if = token->is(Kw::If);
    }
    if (!balance.step(*token)) break;
    if (const Token* end = walk.open_regions() == 0 && balance.even() ? past_branch(*token) : nullptr) {
      return {end, is_if};
    }
  }
  return {};
}

// Its end cannot be told from brackets and semicolons.
bool opens_construct(const Token& token) {
  using enum Kw;
  return is_case_keyword(token) ||
         is_any(token, Module, Macromodule, Interface, Program, Package, Class, Checker, Config, Primitive, Specify,
                Generate, Covergroup, Property, Sequence, Clocking, Constraint, Begin, Fork, Randcase, For, Foreach,
                While, Repeat, Forever, Do, If, Initial, Final, Always, AlwaysComb, AlwaysFf, AlwaysLatch);
}

bool passed_semicolon(const FailedConstruct& construct) {
  int brackets = 0;
  for (const Token& token : std::span(&construct.first, &construct.stop)) {
    brackets += bracket_step(token);
    if (token.is(Sym::Semi) && brackets <= 0) return true;
  }
  return false;
}

const Token* past_end_keyword(FirstBranches walk, Kw end_keyword) {
  int brackets = 0;
  while (const Token* token = walk.advance()) {
    brackets += bracket_step(*token);
    if (brackets < 0) break;
    if (token->is(end_keyword) && brackets == 0 && walk.open_regions() == 0) return past_end_label(*token);
  }
  return nullptr;
}

// When the `;` stands in a region, the construct ends with that region.
const Token* past_semicolon(FirstBranches walk) {
  int brackets = 0;
  bool ended = false;
  while (const Token* token = walk.advance()) {
    brackets += bracket_step(*token);
    if (brackets < 0) break;
    ended |= token->is(Sym::Semi) && brackets == 0;
    if (ended && walk.open_regions() == 0) return &walk.next();
  }
  return nullptr;
}

// The keyword that ends the unit which `token` opens, if it opens one that may have rival headers.
Kw unit_end_keyword(const Token& token) {
  if (is_any(token, Kw::Module, Kw::Macromodule)) return Kw::Endmodule;
  if (token.is(Kw::Program)) return Kw::Endprogram;
  return token.is(Kw::Interface) ? Kw::Endinterface : Kw::None;
}

// The end keyword of a unit whose header comes again, with the same name, right after the directive that stopped it.
Kw rival_end_kw(const FailedConstruct& construct) {
  const Token& name = next_of(construct.first);
  const Token& rival = next_of(construct.stop);
  const bool repeated = name.is(TokenKind::Ident) && rival.is(construct.first.kw()) &&
                        is_word(construct.tokens, next_of(rival), construct.tokens.text(name));
  return repeated ? unit_end_keyword(construct.first) : Kw::None;
}

// The reading stopped at the end of a branch that began before it, with a bracket open or before a rival header.
bool stopped_at_enclosing_region(const FailedConstruct& construct) {
  if (!is_conditional(construct.stop) || opens_conditional(construct.stop)) return false;
  int regions = 0;
  int brackets = 0;
  for (const Token& token : std::span(&construct.first, &construct.stop)) {
    regions += depth_step(token);
    brackets += bracket_step(token);
  }
  return regions == 0 && (brackets > 0 || rival_end_kw(construct) != Kw::None);
}

}  // namespace

const Token* else_past_directives(const Token& token) {
  const Token* next = &token;
  int depth = 0;
  for (; next->is(TokenKind::Directive); ++next) {
    if (depth == 0 && is_conditional(*next) && !opens_conditional(*next)) return nullptr;
    depth += depth_step(*next);
  }
  return depth == 0 && next->is(Kw::Else) ? next : nullptr;
}

bool opens_else_region(const Token& token) {
  if (!opens_conditional(token)) return false;
  const Token* next = &token + 1;
  for (int depth = 1; next->is(TokenKind::Directive); ++next) {
    depth += depth_step(*next);
    if (depth == 0) return false;
  }
  return next->is(Kw::Else);
}

const Token* if_split_end(const FailedConstruct& construct) {
  const Token& keyword = is_branch_qualifier(construct.first) ? next_of(construct.first) : construct.first;
  if (!keyword.is(Kw::If) || !opens_else_region(construct.stop)) return nullptr;
  const Token* end = &construct.stop;
  while (end) {
    if (opens_else_region(*end)) {
      end = past_else_region(*end, construct.may_look_further);
    } else if (const Token* else_keyword = else_past_directives(*end)) {
      const ElseBranch branch = scan_else_branch(*else_keyword, construct.may_look_further);
      end = branch.end;
      if (!branch.is_if) break;
    } else {
      break;
    }
  }
  return end;
}

const Token* opening_split_end(const FailedConstruct& construct) {
  if (!opens_conditional(construct.stop) || &construct.first >= &construct.stop) return nullptr;
  const Token* keyword = &construct.first;
  while (is_any(*keyword, Kw::Local, Kw::Static, Kw::Virtual, Kw::Automatic, Kw::Protected)) ++keyword;
  if (opens_construct(*keyword) || passed_semicolon(construct)) return nullptr;
  const FirstBranches walk(construct.first, construct.may_look_further);
  if (keyword->is(Kw::Task)) return past_end_keyword(walk, Kw::Endtask);
  if (keyword->is(Kw::Function)) return past_end_keyword(walk, Kw::Endfunction);
  return past_semicolon(walk);
}

std::optional<EnclosedSplit> enclosed_split(const FailedConstruct& construct, std::uint32_t open_regions) {
  if (open_regions == 0 || !stopped_at_enclosing_region(construct)) return std::nullopt;
  const Kw rival_end = rival_end_kw(construct);
  FirstBranches walk(construct.first, construct.may_look_further, open_regions);
  std::uint32_t regions_left = open_regions;
  int brackets = 0;
  int units = 0;
  while (const Token* token = walk.advance()) {
    regions_left = std::min(regions_left, walk.open_regions());
    brackets += bracket_step(*token);
    if (brackets < 0) break;
    const bool may_end = regions_left < open_regions && walk.open_regions() == regions_left;
    if (rival_end == Kw::None) {
      if (may_end && brackets == 0 && token->is(Sym::Semi)) return EnclosedSplit{walk.next(), regions_left};
    } else if (unit_end_keyword(*token) == rival_end) {
      ++units;
    } else if (token->is(rival_end) && --units == 0 && may_end) {
      return EnclosedSplit{*past_end_label(*token), regions_left};
    }
  }
  return std::nullopt;
}

std::optional<RawText> Parser::capture_split(const ConstructStart& start, Construct construct) {
  const auto pay = [this] { return may_look_further(); };
  const FailedConstruct failed{tokens_, start.first, current(), pay};
  const auto capture_to = [&](const Token& end, std::uint32_t regions_left) {
    truncate_diagnostics(start.diagnostic_count);
    open_conditionals_ = regions_left;
    return capture(start.first, end);
  };
  if (const Token* end = if_split_end(failed)) return capture_to(*end, start.open_conditionals);
  if (const auto split =
          construct == Construct::Item ? enclosed_split(failed, start.open_conditionals) : std::nullopt) {
    return capture_to(split->end, split->regions_left);
  }
  if (const Token* end = opening_split_end(failed)) return capture_to(*end, start.open_conditionals);
  return std::nullopt;
}

}  // namespace vlog_parser::parser
