// Enumerations, structures and unions.
#include <optional>

#include "vlog_parser/parser/state.hpp"
#include "vlog_parser/parser/token_classes.hpp"

namespace vlog_parser::parser {
namespace {

// Whether every conditional region that opens from `first` on closes before `end`, and none closes that opened
// before `first`.
bool regions_balance(const Token& first, const Token& end) {
  if (&end < &first) return false;
  int depth = 0;
  for (const Token& token : std::span(&first, &end)) {
    if (!token.is(TokenKind::Directive)) continue;
    const RegionStep step = region_step(token);
    depth += (step == RegionStep::Opens) - (step == RegionStep::Closes);
    if (depth < 0 || (depth == 0 && step == RegionStep::Continues)) return false;
  }
  return depth == 0;
}

}  // namespace

// `enum base { A, B = 2 }`
Parsed<EnumType> Parser::parse_enum_type() {
  const auto nesting = TRY(nest());
  EnumType type{.after_enum = skip_and_take_gap()};
  if (!at(Sym::LBrace)) type.base = make(TRY(parse_type_ref()));
  type.before_brace = TRY(expect_after_gap(Sym::LBrace));
  const EnumMembersFragment body = TRY(parse_enum_members(Sym::RBrace));
  type.members = body.members;
  type.directives = body.directives;
  type.closing = take_dangling();
  TRY(expect_sym(Sym::RBrace));
  return type;
}

Parsed<EnumMembersFragment> Parser::parse_enum_members(Sym closer) {
  const bool is_fragment = closer == Sym::None;
  auto members = new_list<EnumMember>();
  ListDirectives directives = new_directives();
  take_list_directives(directives, 0);
  while (!(is_fragment && at_eof())) {
    const Declarator read = TRY(parse_declarator(&Parser::parse_implication));
    EnumMember& member =
        members.push({read.meta, read.name, read.dims(), sparse(read.eq_comments()), read.init, read.range});
    member.comma = eat_comma_after(member.meta);
    if (!member.comma) take_trailing_into(member.meta);
    // A directive may stand in place of a comma, and a comma before it may be the last.
    const bool directive_seen = take_list_directives(directives, members.size());
    if (directive_seen ? !is_fragment && at(closer) : !member.comma) break;
  }
  return EnumMembersFragment{members.finish(), directives.lines.finish()};
}

// `union tagged packed signed { members }`
Parsed<StructType> Parser::parse_struct_type() {
  const auto nesting = TRY(nest());
  StructType type{.keyword = current().kw()};
  ArgComments comments{.first = skip_and_take_gap()};
  type.tagged = at_word("tagged");
  if (type.tagged) comments.second = skip_and_take_gap();
  type.packed = at(Kw::Packed);
  if (type.packed) comments.third = skip_and_take_gap();
  type.signing = eat_kw_if(is_signing);
  if (type.signing != Kw::None) comments.fourth = take_gap();
  type.comments = sparse(comments);

  const Token& open = current();
  TRY(expect_sym(Sym::LBrace));
  auto members = new_list<StructMember>();
  ListDirectives directives = new_directives();
  std::optional<bool> regions_close_inside;
  while (!at(Sym::RBrace, TokenKind::Eof)) {
    if (at(TokenKind::Directive)) {
      if (!regions_close_inside) regions_close_inside = regions_balance(current(), brackets_.closer_of(open));
      // A region that goes on past the `}` splits the declaration; it is read as such a construct.
      if (*regions_close_inside) {
        directives.lines.push(take_list_directive(members.size()));
        continue;
      }
    }
    members.push(TRY(parse_struct_member()));
  }
  type.members = members.finish();
  type.directives = directives.lines.finish();
  type.closing = take_dangling();
  TRY(expect_sym(Sym::RBrace));
  return type;
}

// `rand int a, b = 1;`
Parsed<StructMember> Parser::parse_struct_member() {
  const std::uint32_t start = here();
  StructMember member{.meta = take_meta()};
  auto qualifiers = new_list<Qualifier>();
  while (at(Kw::Rand, Kw::Randc)) qualifiers.push(take_qualifier());
  member.qualifiers = qualifiers.finish();
  member.ty = TRY(parse_opt_data_type());
  member.declarators = TRY(parse_declarator_list());
  TRY(expect_sym(Sym::Semi));
  member.range = span_from(start);
  take_trailing_into(member.meta);
  return member;
}

}  // namespace vlog_parser::parser
