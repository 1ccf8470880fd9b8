// The parameter list of a type, which the tree keeps as text: `fifo #(.W(N), pkg::t)`.
#include "vlog_semantic/resolve/resolver.hpp"

namespace vlog_semantic::resolve {

using vlog_parser::Token;
using vlog_parser::TokenKind;

// Reads the tokens once, and remembers only the open brackets and the path that a `.` or `::` would continue.
class Resolver::RawParameters {
 public:
  RawParameters(Resolver& resolver, const vlog_parser::TokenList& list, std::uint32_t offset, const Meaning& owner)
      : resolver_(resolver),
        list_(list),
        tokens_(list.tokens.begin(), list.tokens.end()),
        offset_(offset),
        path_(owner),
        after_group_(list.tokens.size()) {}

  void read() {
    match_brackets();
    for (std::size_t index = 0; index < tokens_.size(); ++index) {
      const Token& token = tokens_[index];
      if (token.is(TokenKind::Ident)) {
        path_ = identifier(index);
      } else if (opens(token)) {
        open_.push_back({.bracket = bracket_at(index), .before = std::exchange(path_, {})});
      } else if (closes(token)) {
        path_ = close();
      } else if (!is_any_of(token.sym(), Sym::Dot, Sym::ColonColon, Sym::Hash)) {
        path_ = {};
      }
    }
  }

 private:
  enum class Bracket : std::uint8_t { Parameters, Select, Pattern, Other };

  struct Open {
    Bracket bracket = Bracket::Other;
    Meaning before;
  };

  static bool opens(const Token& token) {
    return is_any_of(token.sym(), Sym::LParen, Sym::LBracket, Sym::LBrace, Sym::TickBrace);
  }
  static bool closes(const Token& token) { return is_any_of(token.sym(), Sym::RParen, Sym::RBracket, Sym::RBrace); }

  // The end of the list stands in for what lies outside it.
  const Token& at(std::size_t index) const { return index < tokens_.size() ? tokens_[index] : tokens_.back(); }
  bool is_inside(Bracket bracket) const { return !open_.empty() && open_.back().bracket == bracket; }

  void match_brackets() {
    std::vector<std::size_t> openers;
    for (std::size_t index = 0; index < tokens_.size(); ++index) {
      after_group_[index] = index + 1;
      if (opens(tokens_[index])) openers.push_back(index);
      if (!closes(tokens_[index]) || openers.empty()) continue;
      after_group_[openers.back()] = index + 1;
      openers.pop_back();
    }
  }

  Bracket bracket_at(std::size_t index) const {
    if (at(index).is(Sym::LBracket)) return Bracket::Select;
    if (at(index).is(Sym::TickBrace)) return Bracket::Pattern;
    return at(index).is(Sym::LParen) && at(index - 1).is(Sym::Hash) ? Bracket::Parameters : Bracket::Other;
  }

  // A path goes on after a select or a parameter list.
  Meaning close() {
    if (open_.empty()) return {};
    const Open closed = open_.back();
    open_.pop_back();
    if (closed.bracket == Bracket::Select)
      return {.site = closed.before.site.element(), .segments = closed.before.segments};
    return closed.bracket == Bracket::Parameters ? closed.before : Meaning();
  }

  Meaning identifier(std::size_t index) {
    const Token& token = tokens_[index];
    const ast::Name written{.text = list_.text(token),
                            .range = {token.start() + offset_, list_.end_of(token) + offset_}};
    const Token& before = at(index - 1);
    if (before.is(Sym::Dot) && is_any_of(at(index - 2).sym(), Sym::LParen, Sym::Comma)) {
      if (is_inside(Bracket::Parameters)) resolver_.formal(written, {Formals::Kind::Parameters, open_.back().before});
      return {};
    }
    if (before.is(Sym::Dot)) return resolver_.step(path_, written, Access::Dot);
    if (before.is(Sym::ColonColon)) return resolver_.step(path_, written, scoped_access(want_at(index)));
    if (at(index + 1).is(Sym::Colon) && is_inside(Bracket::Pattern)) return {};
    return resolver_.name(written, before.is(Kw::Virtual) || before.is(Kw::Interface) ? Want::Design : want_at(index));
  }

  Want want_at(std::size_t index) const {
    std::size_t next = index + 1;
    if (at(next).is(Sym::Hash) && at(next + 1).is(Sym::LParen)) next = after_group_[next + 1];
    while (at(next).is(Sym::LBracket)) next = after_group_[next];
    if (at(next).is(Sym::ColonColon)) return Want::Prefix;
    return at(next).is(Sym::Dot) ? Want::Head : Want::Any;
  }

  Resolver& resolver_;
  const vlog_parser::TokenList& list_;
  std::span<const Token> tokens_;
  std::uint32_t offset_;  // of the text in the file
  Meaning path_;
  std::vector<Open> open_;
  std::vector<std::size_t> after_group_;  // for an opening bracket, the token after its closer
};

void Resolver::raw_parameters(const ast::RawText& text, const Meaning& owner) {
  if (const auto tokens = vlog_parser::tokenize(text.text))
    RawParameters(*this, *tokens, text.range.start, owner).read();
}

}  // namespace vlog_semantic::resolve
