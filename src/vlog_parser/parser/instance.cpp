// Instantiations with their connections, and `bind`.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {

// `module_name #(params) a (...), b (...);`
Parsed<Instantiation> Parser::parse_instantiation() {
  const std::size_t diagnostics_before = diagnostic_count();
  const JoinedName module_name = TRY(parse_scoped_name());
  const ParamAssignments* params = TRY(parse_param_assignments());
  auto instances = new_list<Instance>();
  do instances.push(TRY(parse_instance()));
  while (eat_comma_after(instances.back().meta));
  return Instantiation{module_name, params, instances.finish(), TRY(expect_semi_after_lists(diagnostics_before))};
}

// `#(8, .W(4))`
Parsed<const ParamAssignments*> Parser::parse_param_assignments() {
  if (!at(Sym::Hash)) return nullptr;
  const LabelComments hash = skip_between_gaps();
  const ConnectionList list = TRY(parse_connections(ConnectionsTo::Params));
  return make(ParamAssignments{hash.before, hash.after, list.connections, list.directives, list.empty_comments});
}

// `name [dims] (connections)`
Parsed<Instance> Parser::parse_instance() {
  Instance instance{.meta = take_meta(),
                    .name = TRY(expect_name()),
                    .dims = TRY(parse_thin_dims()),
                    .before_open = gap_before(Sym::LParen)};
  const ConnectionList list = TRY(parse_connections(ConnectionsTo::Ports));
  instance.ordered = list.ordered;
  instance.connections = list.connections;
  instance.directives = list.directives;
  instance.empty_comments = list.empty_comments;
  instance.range = span_from(instance.name.range.start);
  return instance;
}

Parsed<Parser::ConnectionList> Parser::parse_connections(ConnectionsTo target) {
  TRY(expect_sym(Sym::LParen));
  const std::size_t diagnostics_before = diagnostic_count();
  ListDirectives directives = new_directives();
  take_list_directives(directives, 0);

  ConnectionList list{.ordered = target == ConnectionsTo::Ports && !past_attributes(current()).is(Sym::Dot)};
  auto connections = new_list<ListElem<Connection>>();
  if (!at(Sym::RParen)) {
    TRY(parse_list_elements(connections, &directives, list.ordered ? ListKind::Positional : ListKind::Connections,
                            [&] { return list.ordered ? parse_ordered_connection() : parse_connection(); }));
  }

  // The comments before the `)` go to what stands last.
  if (at(Sym::RParen)) {
    if (!directives.lines.empty() && directives.lines.back().index == connections.size()) {
      take_before(directives.lines.back().meta);
    } else if (connections.empty()) {
      list.empty_comments = take_gap();
    } else if (!connections.back().raw()) {
      take_before(connections.back().meta);
    }
  }
  TRY(close_list(diagnostics_before));
  list.connections = connections.finish();
  list.directives = directives.lines.finish();
  return list;
}

// A value, or nothing as in `u (a, , b)`.
Parsed<ListElem<Connection>> Parser::parse_ordered_connection() {
  const std::uint32_t start = here();
  ListElem<Connection> element{take_meta(), {.name = {.range = TextRange::empty_at(start)}}};
  if (!at(Sym::Comma, Sym::RParen)) element.value.held_value = held_expr(TRY(parse_implication()));
  element.value.range = span_from(start);
  return element;
}

// `.name(value)`, `.name`, `.*`, or a value or type by position.
Parsed<ListElem<Connection>> Parser::parse_connection() {
  const std::uint32_t start = here();
  Meta meta = take_meta();
  take_attrs(meta);
  Connection connection;
  if (at(Sym::Dot)) {
    ConnectionComments comments;
    comments.after_dot = skip_and_take_gap();
    connection.name = at(Sym::Star) ? take_name() : TRY(expect_name());
    if (at(Sym::LParen) && !connection.is_wildcard()) TRY(parse_connected_value(connection, comments));
    connection.comments = sparse(comments);
  } else {
    connection.name.range = TextRange::empty_at(start);
    connection.held_value = held_expr(TRY(parse_expr_or_type()));
  }
  connection.range = span_from(start);
  take_trailing_into(meta);
  return ListElem<Connection>{meta, connection};
}

// The `(value)` after `.name`.
Parsed<void> Parser::parse_connected_value(Connection& connection, ConnectionComments& comments) {
  comments.before_open = take_gap();
  // Both readings say so, rather than a strict one failing later where the next connection or instance meets it.
  if (value_left_open() || value_runs_into_instance()) {
    return make_error("unclosed `(` in a port or parameter connection");
  }
  const std::uint32_t mark = comment_mark();
  const Token& open = bump();
  if (at(Sym::RParen)) {
    connection.held_value = held_expr(leaf_expr(EmptyExpr{take_around(mark)}, {open.start(), end_of(current())}));
  } else {
    comments.after_open = take_gap();
    const std::optional<RawText> text = capture_conditional_value(open);
    connection.held_value = held_expr(text ? leaf_expr(Verbatim{*text}, text->range) : TRY(parse_expr_or_type()));
    comments.before_close = take_around(mark);
  }
  return expect_sym(Sym::RParen);
}

// A value with conditional directives in it is no one expression.
std::optional<RawText> Parser::capture_conditional_value(const Token& open) {
  const Token& closer = brackets_.closer_of(open);
  if (closer.is(TokenKind::Eof)) return std::nullopt;
  for (const Token* token = &current(); token != &closer && may_look_further(); ++token) {
    if (token->is(TokenKind::Directive) && is_conditional(*token)) return capture(current(), closer);
  }
  return std::nullopt;
}

// At the `(` of `.name(`: whether no `)` comes before the item ends, and a line on the way begins like `u2 (`.
bool Parser::value_runs_into_instance() {
  bool seen = false;
  for (const Token* token = &peek(); !closes_bracket(*token); token = &next_of(*token)) {
    if (is_any(*token, Sym::Semi, TokenKind::Eof) || is_sync_stop(*token)) return seen;
    seen = seen || (token->is(TokenKind::Ident) && token[1].is(Sym::LParen) && breaks_line(token[-1], *token));
    if (opens_bracket(*token)) token = &brackets_.any_closer_of(*token);
  }
  return false;
}

// `bind` is no reserved word: `bind u (...);` instantiates a module of that name.
bool Parser::at_bind() {
  if (!at_word("bind")) return false;
  for (const Token* segment = &peek(); segment->is(TokenKind::Ident);) {
    const Token& after = past_index(next_of(*segment));
    if (!after.is(Sym::Dot)) return is_any(after, TokenKind::Ident, Sym::Colon);
    segment = &next_of(after);
  }
  return false;
}

// `bind top.u[2] : a.b, c instantiation`
Parsed<BindDirective> Parser::parse_bind() {
  skip();
  const Comments after_bind = take_dangling();
  const std::uint32_t start = here();
  auto target = new_list<PathSegment>();
  do target.push(TRY(parse_path_segment()));
  while (eat_sym(Sym::Dot));
  const TextRange target_range = span_from(start);

  auto instances = new_list<JoinedName>();
  if (eat_sym(Sym::Colon)) {
    do instances.push(TRY(parse_joined_name(Sym::Dot)));
    while (eat_sym(Sym::Comma));
  }
  return BindDirective{after_bind,         target.finish(), target_range,
                       instances.finish(), take_dangling(), TRY(parse_instantiation())};
}

Parsed<PathSegment> Parser::parse_path_segment() {
  PathSegment segment{TRY(expect_name())};
  if (eat_sym(Sym::LBracket)) {
    segment.index = TRY(parse_implication());
    TRY(expect_sym(Sym::RBracket));
  }
  return segment;
}

}  // namespace vlog_parser::parser
