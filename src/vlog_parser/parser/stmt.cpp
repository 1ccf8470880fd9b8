// Statements: which reader takes one, and those that need no file of their own.
#include "vlog_parser/parser/state.hpp"

namespace vlog_parser::parser {
namespace {

bool begins_data_decl(const Token& token) {
  return is_builtin_type(token) || is_net_type(token) || is_aggregate_type(token) ||
         is_any(token, Kw::Var, Kw::Const, Kw::Static, Kw::Automatic, Kw::Virtual);
}

}  // namespace

Parsed<Stmt> Parser::parse_stmt() {
  const auto nesting = TRY(nest());
  const std::uint32_t start = here();
  Meta meta = take_meta();
  take_attrs(meta);
  const ConstructStart construct = construct_start();
  semi_comments_ = {};
  Parsed<StmtKind> kind = parse_stmt_kind();
  if (!kind) {
    const std::optional<RawText> text = capture_split(construct, Construct::Stmt);
    if (!text) return base::fail(kind.error());
    kind = make(Verbatim{*text});
  }
  take_trailing_into(meta);
  return Stmt{*kind, span_from(start), meta, std::exchange(semi_comments_, {})};
}

Parsed<const Stmt*> Parser::parse_body_or_semi() {
  if (!at(Sym::Semi)) return parse_body();
  TRY(expect_stmt_semi());
  return nullptr;
}

Parsed<void> Parser::expect_stmt_semi() {
  semi_comments_ = TRY(expect_after_gap(Sym::Semi));
  return {};
}

Parsed<StmtKind> Parser::parse_stmt_kind() {
  if (at_macro_call()) return make(TRY(parse_macro_call()));
  if (at_concurrent_assertion() || at_expect_property()) return parse_assertion_stmt();
  if (at(TokenKind::Keyword)) return parse_keyword_stmt();
  if (at_label()) return make(TRY(parse_labeled()));
  if (at(TokenKind::Directive)) return make(Directive{take_raw_text()});
  if (at(Sym::Hash, Sym::At)) return make(TRY(parse_timed()));
  if (at(Sym::Arrow, Sym::ArrowArrow)) return end_stmt(TRY(parse_event_trigger()));
  if (eat_sym(Sym::Semi)) return make(Empty{});
  if (at_typed_declarator()) return make(TRY(parse_data_decl()));
  return parse_assign_or_expr_stmt();
}

Parsed<StmtKind> Parser::parse_keyword_stmt() {
  // clang-format off
  switch (current().kw()) {
    case Kw::Begin: return make(TRY(parse_block()));
    case Kw::Fork: return make(TRY(parse_fork()));
    case Kw::If: case Kw::Case: case Kw::Casex: case Kw::Casez: case Kw::Unique: case Kw::Unique0: case Kw::Priority:
      return parse_branch();
    case Kw::Randcase: skip(); return make(TRY(parse_case_body()));
    case Kw::Randsequence: return make(TRY(parse_randsequence()));
    case Kw::For: return make(TRY(parse_for()));
    case Kw::Foreach: return make(TRY(parse_foreach()));
    case Kw::While: return make(TRY(parse_while()));
    case Kw::Do: return end_stmt(TRY(parse_do_while()));
    case Kw::Repeat: return make(TRY(parse_repeat()));
    case Kw::Forever: skip(); return make(Forever{TRY(parse_body())});
    case Kw::Wait: return parse_wait();
    case Kw::Assert: case Kw::Assume: case Kw::Cover: return make(TRY(parse_immediate_assert()));
    case Kw::Return: return end_stmt(TRY(parse_return()));
    case Kw::Break: skip(); return end_stmt(Break{});
    case Kw::Continue: skip(); return end_stmt(Continue{});
    case Kw::Disable: return end_stmt(TRY(parse_disable()));
    case Kw::Force: case Kw::Release: case Kw::Deassign: return end_stmt(TRY(parse_proc_assign()));
    default: return parse_declaration_stmt();
  }
  // clang-format on
}

Parsed<StmtKind> Parser::parse_declaration_stmt() {
  if (begins_data_decl(current())) {
    // `void'(f());` declares nothing.
    if (peek().is(Sym::Tick)) return parse_assign_or_expr_stmt();
    return make(TRY(parse_data_decl()));
  }
  if (at(Kw::Input, Kw::Output, Kw::Inout)) return make(TRY(parse_port_decl()));
  if (at(Kw::Parameter, Kw::Localparam)) return end_stmt(TRY(parse_param_decl()));
  if (at(Kw::Typedef)) return make(TRY(parse_typedef()));
  if (at(Kw::Import)) return make(Import{TRY(parse_import_list())});
  if (at(Kw::Let)) return make(TRY(parse_let()));
  return make_error("unsupported statement starting with keyword `{}`", text_of(current()));
}

// `lhs = #delay rhs;` or `call();`
Parsed<StmtKind> Parser::parse_assign_or_expr_stmt() {
  const std::uint32_t mark = comment_mark();
  const Expr* lhs = TRY(parse_unary());
  if (!is_assign_op(current())) return end_stmt(ExprStmt{lhs});
  return end_stmt(Assign{.lhs = lhs,
                         .op = current().sym(),
                         .op_comments = sparse(skip_between(mark)),
                         .timing = TRY(parse_opt_timing_control()),
                         .rhs = TRY(parse_implication())});
}

// `label : stmt`
Parsed<Labeled> Parser::parse_labeled() {
  const Name label = TRY(expect_name());
  skip();
  return Labeled{label, TRY(parse_body())};
}

// From `begin` or `fork` to just before the closer.
Parsed<Block> Parser::parse_block_until(Kw closer) {
  skip();
  return Block{
      .label = TRY(parse_label_with()), .stmts = TRY(parse_stmts_until(closer)), .end_comments = take_dangling()};
}

Parsed<Block> Parser::parse_block() {
  Block block = TRY(parse_block_until(Kw::End));
  TRY(expect_closer(Kw::End));
  block.end_label = TRY(parse_label_with());
  return block;
}

Parsed<Fork> Parser::parse_fork() {
  Fork fork{TRY(parse_block_until(Kw::Join))};
  if (is_join(current())) fork.join_kw = current().kw();
  TRY(expect_closer(fork.join_kw));
  fork.block.end_label = TRY(parse_label_with());
  return fork;
}

// `return value`
Parsed<Return> Parser::parse_return() {
  Return jump{.comments = skip_and_take_gap()};
  if (!at(Sym::Semi)) jump.value = TRY(parse_implication());
  return jump;
}

// `disable fork`, `disable top.blk`
Parsed<Disable> Parser::parse_disable() {
  skip();
  if (eat_kw(Kw::Fork)) return Disable{{text_of(previous()), range_of(previous())}};
  return Disable{TRY(parse_joined_name(Sym::Dot))};
}

// `force lhs = rhs`, `release lhs`, `deassign lhs`
Parsed<ProcAssign> Parser::parse_proc_assign() {
  ProcAssign assign{.keyword = bump().kw(), .lhs = TRY(parse_unary())};
  if (assign.keyword == Kw::Force) {
    TRY(expect_sym(Sym::Eq));
    assign.rhs = TRY(parse_implication());
  }
  return assign;
}

}  // namespace vlog_parser::parser
