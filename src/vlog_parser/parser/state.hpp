// The grammar: one reader per construct, grouped by the file that defines it.
//
// `parse_*` reads a construct from its first token on; after a failure the position is wherever the reading stopped.
// `at_*` only looks, `eat_*` consumes what is optional, `expect_*` what is required, `take_*` moves comments into
// a node, and `skip_*` passes tokens without building anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "vlog_parser/parser/cursor.hpp"

namespace vlog_parser::parser {

class Parser : public Cursor {
 public:
  using Cursor::Cursor;

  // Fills in the items or the fragment, the trailing comments and the counters.
  Parsed<void> parse_source_file(SourceFile& file);

 private:
  using ExprReader = Parsed<const Expr*> (Parser::*)();

  // ---- names.cpp

  struct MethodName {
    List<ScopeSeg> scope;
    Name name;
  };

  JoinedName join_name(List<Name> segments, Sym separator);
  // `a::b::c` or `a.b.c`
  Parsed<JoinedName> parse_joined_name(Sym separator);
  Parsed<JoinedName> parse_scoped_name() { return parse_joined_name(Sym::ColonColon); }
  Parsed<MethodName> parse_method_name();
  // The optional `: name` after `begin`, `end` and the like.
  Parsed<Label> parse_label_with();
  bool at_label() const { return at(TokenKind::Ident) && peek().is(Sym::Colon); }
  // The optional `name :` before an assertion or a coverpoint.
  Label take_leading_label();
  Qualifier take_qualifier() { return {current().kw(), skip_and_take_gap()}; }

  // ---- directive.cpp

  // The directives of one list.
  struct ListDirectives {
    ListBuilder<ListDirective> lines;
    int open_regions = 0;
  };

  struct ElsePreamble {
    List<ListDirective> directives;
    Comments comments;
  };

  ListDirectives new_directives() { return {new_list<ListDirective>()}; }
  // The directives and macro lines before the element `index`; whether there were any.
  bool take_list_directives(ListDirectives& directives, std::size_t index);
  ListDirective take_list_directive(std::size_t index);
  bool at_macro_item() const;
  // Also a macro with a blank before its arguments.
  bool at_macro_call() const { return current().is_macro() && (at_macro_item() || at_detached_macro_args()); }
  bool at_detached_macro_args() const;
  Parsed<MacroCall> parse_macro_call();
  // After the branch of an `if`: whether an `else` follows, perhaps behind directives.
  Parsed<bool> at_else();
  // When it does: everything before the `else`.
  ElsePreamble take_else_preamble();

  // ---- fragment.cpp

  // Reads the whole text afresh as coverage items, enumerators or statements. On success it fills in `file`.
  bool fragment_file(SourceFile& file);
  Parsed<Fragment> parse_cover_fragment();
  Parsed<Fragment> parse_enum_fragment();
  Parsed<Fragment> parse_stmt_fragment();

  // ---- split.cpp

  enum class Construct : std::uint8_t { Stmt, Item };

  // How things stood at the first token of an item or statement, after its attributes.
  struct ConstructStart {
    const Token& first;
    std::size_t diagnostic_count;
    std::uint32_t open_conditionals;
  };

  ConstructStart construct_start() const { return {current(), diagnostic_count(), open_conditionals_}; }
  // After a failure: the text of the construct when conditional directives cut through it. For an item that includes
  // the directives of a region opened before it, as between two rival headers of one module.
  std::optional<RawText> capture_split(const ConstructStart& start, Construct construct);

  // ---- recover.cpp

  // Records the failure of the item or statement that began at `first`, and skips the rest of it.
  RawText recover(const Token& first, const Failure& failure);
  // The same as an error `Item` or `Stmt`.
  template <class Node>
  Node recovered(const Token& first, const Failure& failure) {
    const RawText text = recover(first, failure);
    return Node{make(ErrorText{text}), text.range};
  }
  void skip_token_or_group();
  // The text of what could not be read; the comments around it are dropped.
  RawText discard_since(const Token& first);
  Parsed<Item> parse_item_or_recover();
  static bool shows_step(const Item& item);
  Parsed<Stmt> parse_stmt_or_recover();
  // At `closer`, the end of the file or a keyword that must belong to something outside: another closer, or in a
  // tolerant parse the start of another unit.
  bool at_body_end(Kw closer) const;
  // Up to `at_body_end`; the closer is not consumed.
  Parsed<List<Item>> parse_items_until(Kw closer);
  Parsed<List<Stmt>> parse_stmts_until(Kw closer);
  // A tolerant parse only records that it is missing.
  Parsed<void> expect_closer(Kw closer);
  // The same; it returns the comments before the closer.
  Parsed<Comments> close_body(Kw closer);

  // ---- recover_list.cpp

  enum class ListKind : std::uint8_t {
    Plain,
    Positional,   // ports or connections by position, of which one may be left empty
    Connections,  // by name: a tolerant parse also notes a lone `.` and a comma before the `)`
  };

  // What became of one element.
  struct ElementEnd {
    const Token& first;
    bool verbatim;
    bool comma;
    bool directives;
  };

  // The elements of a list in parentheses, at least one, with their commas and the directives after each; `directives`
  // is null where none may stand. `read` returns a `Parsed<ListElem<T>>`. The caller takes the directives before the
  // first element and the comments before the `)`, and calls `close_list`.
  template <class T, class Read>
  Parsed<void> parse_list_elements(ListBuilder<ListElem<T>>& elements, ListDirectives* directives, ListKind kind,
                                   const Read& read);
  // Consumes the `)`. A tolerant parse reports a missing one only if nothing was reported inside the list.
  Parsed<void> close_list(std::size_t diagnostics_before);
  // Likewise the `;` after such lists; it returns the comments before it.
  Parsed<Comments> expect_semi_after_lists(std::size_t diagnostics_before);
  // At the `(` of `.name(`: whether its `)` was forgotten.
  bool value_left_open();

  Parsed<const RawText*> take_lone_dot();
  Parsed<const RawText*> recover_element(const Token& first, const Failure* failure);
  Parsed<bool> list_ends(const ElementEnd& element, ListKind kind);
  enum class AtSemi : std::uint8_t { Stop, Skip };
  void skip_inside_brackets(AtSemi at_semi);

  // `( expr )`
  struct Parenthesized {
    Sparse<ParenComments> comments;
    const Expr* expr = nullptr;
  };

  const Expr* error_expr(const Token& first, const Failure& failure);
  Parsed<const Expr*> cond_or_recover();
  // In a tolerant parse a broken condition becomes an error expression, and its `)` may be missing.
  Parsed<Parenthesized> parse_condition();
  Parsed<void> close_after_recovery(const Expr* cond);
  Parsed<const Stmt*> body_after_recovery(const Expr* cond);

  // ---- opaque.cpp

  Parsed<Verbatim> parse_opaque_block(Kw closer);
  Parsed<Verbatim> parse_opaque_line();
  Parsed<Verbatim> finish_opaque_block(const Token& first, Kw closer);
  Parsed<ItemKind> parse_specparam();
  Parsed<Alias> parse_alias();

  // ---- expr.cpp

  // A whole expression.
  Parsed<const Expr*> parse_implication();
  // Prefix operators, a primary and its postfixes: what may stand left of `<=`.
  Parsed<const Expr*> parse_unary();
  Parsed<const Expr*> parse_expr_or_type();
  Parsed<Parenthesized> parse_parenthesized();
  Parsed<const Expr*> parse_ternary();
  Parsed<const Expr*> parse_binary(int min_precedence);
  Parsed<const Expr*> parse_inside(const Expr* lhs, LabelComments comments);

  // ---- expr_list.cpp

  enum class Omitted : std::uint8_t { Refused, Allowed };

  Parsed<const Expr*> parse_value_range();
  Parsed<ExprItem> parse_expr_item(Omitted omitted = Omitted::Refused);
  // The elements from `first` on, up to `closer`, which is left for the caller.
  Parsed<List<ExprItem>> parse_expr_list(const ExprItem& first, Sym closer);
  // The same from the first element on, which may be omitted only before a `)`.
  Parsed<List<ExprItem>> parse_expr_list(Sym closer);
  // `{ a, [b:c] }`
  Parsed<List<ExprItem>> parse_value_set();
  Parsed<List<ExprItem>> parse_call_args();
  Parsed<ExprItem> parse_item_by(ExprReader read);
  // `a, b, c` with no closer after it.
  Parsed<List<ExprItem>> parse_items_by(ExprReader read);
  Parsed<const Expr*> parse_value_or_range();
  bool at_named_arg() const { return at(Sym::Dot) && peek().is(TokenKind::Ident); }
  Parsed<const Expr*> parse_named_arg();

  // ---- postfix.cpp

  Parsed<const Expr*> parse_postfix();
  // One `[...]`, `.name` or `::name` after `base`.
  Parsed<const Expr*> parse_postfix_segment(const Expr* base);
  // `[*`, `[=`, `[->` or `[+]`
  bool at_repeat_bracket() const;
  bool continues_chain(const Expr& base) const;
  Parsed<const Expr*> parse_postfix_part(const Expr* base);
  Parsed<StreamRange> parse_select(Comments before_open);
  Parsed<const Expr*> parse_call(const Expr* callee);
  Parsed<const Expr*> parse_cast(const Expr* target);
  Parsed<const Expr*> parse_with(const Expr* base);
  Parsed<ConstraintBody> parse_inline_constraints();

  // ---- primary.cpp

  Parsed<const Expr*> parse_primary();
  // The current token, whatever it is, as an `Ident`.
  const Expr* take_ident();
  Parsed<const Expr*> expect_ident_expr();
  const Expr* take_number();
  bool at_copy_constructor() const;
  Parsed<const Expr*> parse_new();
  Parsed<const Expr*> parse_keyword_primary();
  Parsed<const Expr*> parse_paren();
  Parsed<const Expr*> parse_concat();
  Parsed<List<ExprItem>> parse_inner_braces();
  Parsed<const Expr*> parse_stream_concat(std::uint32_t start);
  Parsed<const Expr*> parse_assign_pattern();
  bool at_pattern_replication();
  Parsed<PatternItem> parse_pattern_item();

  // ---- type.cpp

  // Whether the identifier `name` begins a user-defined type that a declared name follows: `a b`, but not `a = b`.
  bool at_typed_declarator_at(const Token& name);
  bool at_typed_declarator() { return at(TokenKind::Ident) && at_typed_declarator_at(current()); }
  // `bus_if.master port`
  static bool at_modport_port_at(const Token& name);
  DataType implicit_type() const { return {.range = TextRange::empty_at(here())}; }
  Parsed<DataType> parse_opt_data_type();
  // Here any identifier is the name of a type.
  Parsed<DataType> parse_type_ref();
  Parsed<const Expr*> parse_type_expr();
  Parsed<DataType> parse_modport_port_type();
  Parsed<RawText> parse_type_params();
  Parsed<List<Dim>> parse_dims();
  Parsed<base::ThinSpan<Dim>> parse_thin_dims();
  Parsed<Dim> parse_dim();
  Parsed<void> parse_type_body(DataType& type);
  Parsed<void> parse_user_type(DataType& type);
  Parsed<void> parse_signing_and_dims(DataType& type);

  // ---- aggregate.cpp

  Parsed<EnumType> parse_enum_type();
  // `closer` is `Sym::None` for the members of a fragment, which run to the end of the file.
  Parsed<EnumMembersFragment> parse_enum_members(Sym closer);
  Parsed<StructType> parse_struct_type();
  Parsed<StructMember> parse_struct_member();

  // ---- decl.cpp

  // An optional `= value`.
  struct Initializer {
    Sparse<LabelComments> comments;
    const Expr* value = nullptr;
  };

  Parsed<Initializer> parse_eq_default(ExprReader read_value = &Parser::parse_implication);
  Parsed<Declarator> parse_declarator(ExprReader read_value);
  Parsed<List<Declarator>> parse_declarator_list(ExprReader read_value = &Parser::parse_implication);
  Parsed<DataDecl> parse_data_decl();
  Parsed<const NetDelay*> parse_net_delay(bool after_type);
  // The net type or `var` after a direction.
  Kw eat_port_net_type();
  Parsed<PortDecl> parse_port_decl();
  // Without its `;`.
  Parsed<ParamDecl> parse_param_decl();
  Parsed<Typedef> parse_typedef();

  // ---- stmt.cpp

  Parsed<Stmt> parse_stmt();
  // A statement that is the child of another node.
  Parsed<const Stmt*> parse_body() { return make(TRY(parse_stmt())); }
  // Null for a lone `;`.
  Parsed<const Stmt*> parse_body_or_semi();
  Parsed<void> expect_stmt_semi();
  // Requires the `;` after a statement that has been read.
  template <class T>
  Parsed<StmtKind> end_stmt(const T& node) {
    TRY(expect_stmt_semi());
    return make(node);
  }
  Parsed<StmtKind> parse_stmt_kind();
  Parsed<StmtKind> parse_keyword_stmt();
  Parsed<StmtKind> parse_declaration_stmt();
  Parsed<StmtKind> parse_assign_or_expr_stmt();
  Parsed<Labeled> parse_labeled();
  Parsed<Block> parse_block_until(Kw closer);
  Parsed<Block> parse_block();
  Parsed<Fork> parse_fork();
  Parsed<Return> parse_return();
  Parsed<Disable> parse_disable();
  Parsed<ProcAssign> parse_proc_assign();

  // ---- branch.cpp

  struct CaseLabels {
    List<ExprItem> labels;
    Comments before_colon;  // of a `default`
  };

  Parsed<StmtKind> parse_branch();
  Parsed<If> parse_if_stmt(Kw qualifier);
  Parsed<Case> parse_case_stmt(Kw qualifier);
  // The items, and the `endcase`.
  Parsed<RandCase> parse_case_body();
  Parsed<CaseItem> parse_case_item();
  Parsed<CaseLabels> parse_case_labels();

  // ---- loop.cpp

  struct ForHeader {
    ForComments comments;
    ListBuilder<ForInit> inits;
    const Expr* cond = nullptr;
    ListBuilder<ForStep> steps;
  };

  Parsed<While> parse_while();
  Parsed<Repeat> parse_repeat();
  Parsed<DoWhile> parse_do_while();
  Parsed<For> parse_for();
  Parsed<void> parse_for_header(ForHeader& header);
  Parsed<ForInit> parse_for_init();
  Parsed<ForStep> parse_for_step();
  Parsed<Foreach> parse_foreach();
  // `( array[i, j] )`, without a body.
  Parsed<Foreach> parse_foreach_header();
  Parsed<const Expr*> parse_foreach_array();
  Parsed<ForeachTarget> parse_foreach_target();

  // ---- timing.cpp

  // At `#` or `@`.
  Parsed<TimingControl> parse_timing_control();
  Parsed<const TimingControl*> parse_opt_timing_control();
  // After the `@`.
  Parsed<SensList> parse_sens_list();
  Parsed<const Expr*> parse_event_name();
  Parsed<List<SensItem>> parse_sens_items();
  Parsed<Timed> parse_timed();
  Parsed<StmtKind> parse_wait();
  Parsed<EventTrigger> parse_event_trigger();

  // ---- randsequence.cpp

  Parsed<RandSequence> parse_randsequence();
  Parsed<Production> parse_production();
  Parsed<Alternative> parse_alternative(Comments before_bar);
  Parsed<Weight> parse_weight();
  Parsed<List<ProdItem>> parse_prod_items();
  Parsed<ProdItem> parse_prod_item();
  Parsed<const Expr*> parse_prod_condition();
  Parsed<ProdIf> parse_prod_if();
  Parsed<ProdRepeat> parse_prod_repeat();
  Parsed<ProdCase> parse_prod_case();
  Parsed<ProdCaseItem> parse_rs_case_item();
  Parsed<RandJoin> parse_rand_join();
  Parsed<ProdCall> parse_prod_call();
  Parsed<CodeBlock> parse_rs_code_block();

  // ---- assertion.cpp

  bool at_concurrent_assertion() const;
  bool at_expect_property();
  // A concurrent assertion or an `expect`, as an `ItemKind` or a `StmtKind`; as text when it is beyond the grammar.
  template <class Kind>
  Parsed<Kind> parse_assertion();
  Parsed<ItemKind> parse_assertion_item();
  Parsed<StmtKind> parse_assertion_stmt();
  Parsed<AssertionDecl> parse_assertion_decl();
  Parsed<ActionBlock> parse_action_block();
  Parsed<Verbatim> parse_verbatim_assertion();
  Parsed<void> skip_action_stmt();
  Parsed<bool> skip_stmt_tokens();
  Parsed<ImmediateAssert> parse_immediate_assert();
  Parsed<ItemKind> parse_prop_seq_decl();
  Parsed<PropSeqDecl> parse_structured_prop_seq(Kw closer);
  Parsed<List<Item>> parse_prop_locals();
  Parsed<ItemKind> parse_default_disable_item();

  // ---- property.cpp

  enum class Parens : std::uint8_t { Optional, Required };

  template <class T>
  const Prop* prop_at(const T& node, std::uint32_t start) {
    return make(Prop{make(node), span_from(start)});
  }
  Parsed<PropSpec> parse_prop_spec();
  Parsed<PropSpec> parse_clocked_prop();
  bool at_disable_iff() const { return at(Kw::Disable) && peek().is(Kw::Iff); }
  Parsed<DisableIff> parse_disable_iff(Parens parens);
  Parsed<const Prop*> parse_prop_expr(int min_precedence);
  Parsed<const Prop*> parse_prop_operand(int min_precedence);
  Parsed<PropUnary> parse_prop_unary(int operand_precedence);
  Parsed<const Prop*> parse_prop_primary();
  bool at_paren_prop();
  Parsed<ParenProp> parse_paren_prop();
  Parsed<Parenthesized> parse_prop_condition();
  Parsed<PropIf> parse_prop_if();
  Parsed<PropAbort> parse_prop_abort();
  Parsed<PropCase> parse_prop_case();
  Parsed<PropCaseItem> parse_prop_case_item();

  // ---- sequence.cpp

  Parsed<CycleDelay> parse_cycle_delay();
  Parsed<SvaRange> parse_sva_bounds(Comments after_open);
  Parsed<SvaRepeat> parse_repetition(const Prop* operand);
  Parsed<List<MatchItem>> parse_match_items();

  // ---- item.cpp

  Parsed<Item> parse_item();
  // Requires the `;` after an item that has been read.
  template <class T>
  Parsed<ItemKind> end_item(const T& node) {
    TRY(expect_sym(Sym::Semi));
    return make(node);
  }
  Parsed<ItemKind> parse_item_kind();
  Directive take_directive_item();
  Parsed<ItemKind> parse_keyword_item();
  Parsed<ItemKind> parse_member();
  // Also the `interface` of `interface class`.
  List<Qualifier> take_member_prefix();
  Parsed<ItemKind> parse_ident_item();
  // The token after the `[...]` that opens here; the token itself when none does.
  const Token& past_index(const Token& token);
  Parsed<ItemKind> parse_time_unit();
  Parsed<Genvar> parse_genvar();
  Parsed<Defparam> parse_defparam();
  Parsed<ContAssign> parse_cont_assign();
  Parsed<AssignPair> parse_assign_pair();

  // ---- package.cpp

  enum class PathsOf : std::uint8_t { Import, Export };

  Parsed<PackageDecl> parse_package();
  // Both with the `;`.
  Parsed<List<ImportPath>> parse_import_list();
  Parsed<List<ImportPath>> parse_package_paths(PathsOf owner);
  Parsed<ItemKind> parse_export();
  Parsed<ItemKind> parse_dpi_import();
  std::optional<Name> take_dpi_c_name();

  // ---- module.cpp

  Parsed<ModuleDecl> parse_module(Kw closer);
  Parsed<List<HeaderImport>> parse_header_imports();
  Parsed<List<Item>> parse_module_items(const ModuleDecl& unit, const Token& opener, Kw closer);
  bool at_nested_unit(const Token& opener);
  // Null without a `#`.
  Parsed<const ParamPortList*> parse_param_port_list();
  Parsed<ListElem<ParamPort>> parse_param_port();
  Parsed<PortList> parse_port_list();
  PortListKind port_list_kind();
  Parsed<ListElem<AnsiPort>> parse_ansi_port();
  Parsed<ListElem<NonAnsiPort>> parse_non_ansi_port();

  // ---- modport.cpp

  Parsed<Modport> parse_modport();
  Parsed<ModportDecl> parse_modport_decl();
  Parsed<ModportPort> parse_modport_port();
  // Like `eat_comma_after`, but the last of a list gets its trailing comment too.
  bool end_group(Meta& meta);

  // ---- clocking.cpp

  Parsed<ClockingDecl> parse_clocking();
  Parsed<ClockingItem> parse_clocking_item();
  Parsed<ClockingDefaults> parse_clocking_defaults();
  Parsed<ClockingSignals> parse_clocking_signals();
  bool at_clocking_skew() const { return at(Sym::Hash) || is_edge(current()); }
  Parsed<ClockingSkew> parse_clocking_skew();
  Parsed<ClockingDelay> parse_clocking_delay();

  // ---- instance.cpp

  enum class ConnectionsTo : std::uint8_t { Params, Ports };

  struct ConnectionList {
    bool ordered = false;
    List<ListElem<Connection>> connections;
    List<ListDirective> directives;
    Comments empty_comments;
  };

  Parsed<Instantiation> parse_instantiation();
  // Null without a `#`.
  Parsed<const ParamAssignments*> parse_param_assignments();
  Parsed<Instance> parse_instance();
  // With both parentheses.
  Parsed<ConnectionList> parse_connections(ConnectionsTo target);
  Parsed<ListElem<Connection>> parse_ordered_connection();
  Parsed<ListElem<Connection>> parse_connection();
  Parsed<void> parse_connected_value(Connection& connection, ConnectionComments& comments);
  std::optional<RawText> capture_conditional_value(const Token& open);
  bool value_runs_into_instance();
  bool at_bind();
  Parsed<BindDirective> parse_bind();
  Parsed<PathSegment> parse_path_segment();

  // ---- gate.cpp

  Parsed<GateInstantiation> parse_gate();
  Parsed<GateInstance> parse_gate_instance();
  // Null when there is none.
  Parsed<const DriveStrength*> parse_opt_drive_strength();
  // Both after the `#` and its comments.
  Parsed<List<DelayValue>> parse_delay_values();
  Parsed<const Expr*> parse_delay_value();
  // `first` itself unless a `:` follows.
  Parsed<const Expr*> parse_min_typ_max_tail(const Expr* first);

  // ---- generate.cpp

  Parsed<GenerateRegion> parse_generate_region();
  Parsed<GenBlock> parse_gen_block();
  Parsed<GenIf> parse_gen_if();
  Parsed<GenFor> parse_gen_for();
  Parsed<GenCase> parse_gen_case();
  Parsed<GenCaseItem> parse_gen_case_item();

  // ---- subroutine.cpp

  enum class PortNames : std::uint8_t { Required, Optional };

  // `dpi` is null unless it is imported.
  Parsed<ItemKind> parse_subroutine(const DpiImport* dpi);
  Parsed<TfPrototype> parse_tf_header(PortNames names);
  // Nothing is consumed unless a `(` stands here.
  Parsed<TfPorts> parse_tf_ports(PortNames names = PortNames::Required);
  Parsed<ListElem<TfArg>> parse_tf_arg(PortNames names);
  Parsed<LetDecl> parse_let();

  // ---- class.cpp

  Parsed<ClassDecl> parse_class();
  Parsed<ClassExtends> parse_extends();
  Parsed<List<JoinedName>> parse_implements();

  // ---- constraint.cpp

  Parsed<ItemKind> parse_constraint();
  Parsed<ConstraintDecl> parse_constraint_header();
  Parsed<ConstraintDecl> parse_constraint_decl();
  Parsed<ConstraintSet> parse_constraint_block();
  Parsed<ConstraintSet> parse_constraint_set();
  Parsed<ConstraintItem> parse_constraint_item();
  Parsed<ConstraintItemKind> parse_constraint_item_kind();
  Parsed<const Expr*> parse_constraint_expr();
  Parsed<ConstraintIf> parse_constraint_if();
  Parsed<ConstraintForeach> parse_constraint_foreach();
  Sparse<ParenComments> with_gap_before_brace(ParenComments comments);
  Parsed<SolveBefore> parse_solve_before();
  // At `dist`.
  Parsed<const Expr*> parse_dist(const Expr* lhs, Comments before_dist);
  Parsed<DistItem> parse_dist_item();

  // ---- covergroup.cpp

  enum class BinsOf : std::uint8_t { Coverpoint, Cross };

  // A `CoverItem` or a `BinItem`: what may stand in both kinds of body, or else a declaration.
  template <class Node, class Read>
  Parsed<Node> parse_coverage_item(const Read& read_declaration);
  Parsed<ItemKind> parse_covergroup();
  Parsed<CovergroupDecl> parse_covergroup_decl();
  Parsed<SampleFn> parse_sample_fn();
  // Up to `endgroup` or the end of the file.
  Parsed<List<CoverItem>> parse_cover_items();
  Parsed<CoverItemKind> parse_point_or_cross();
  // Null without a `{`.
  Parsed<const CoverBody*> parse_cover_body(BinsOf owner);
  Parsed<OptionAssign> parse_option_assign();
  // Null without the keyword.
  Parsed<const BinWith*> parse_cover_clause(Kw keyword);

  // ---- bins.cpp

  template <class T>
  const SelectExpr* select_of(const T& node) {
    return make(SelectExpr{make(node)});
  }
  Parsed<BinDecl> parse_bin_decl(BinsOf owner);
  Parsed<const BinArray*> parse_bin_array();
  Parsed<BinSpec> parse_bin_spec(BinsOf owner);
  Parsed<TransSet> parse_trans_set();
  Parsed<const TransRepeat*> parse_trans_repeat();
  Parsed<const SelectExpr*> parse_select_expr();
  Parsed<const SelectExpr*> parse_select_primary();
  Parsed<BinsofSel> parse_binsof();

  ParseCounters counters_;
  Comments semi_comments_;       // before the `;` that ended the latest statement
  bool no_with_ = false;         // a `with` belongs to the bins around the expression, not to the expression
  bool seq_prop_types_ = false;  // `sequence` and `property` are types
};

template <class T, class Read>
Parsed<void> Parser::parse_list_elements(ListBuilder<ListElem<T>>& elements, ListDirectives* directives, ListKind kind,
                                         const Read& read) {
  const auto read_or_recover = [&]() -> Parsed<ListElem<T>> {
    if (const RawText* dot = kind == ListKind::Connections ? TRY(take_lone_dot()) : nullptr) {
      return ListElem<T>::kept_as_text(dot, arena_);
    }
    const Token& first = current();
    Parsed<ListElem<T>> element = read();
    if (!element) element = ListElem<T>::kept_as_text(TRY(recover_element(first, element.error())), arena_);
    return element;
  };
  while (true) {
    const Token& first = current();
    ListElem<T>& element = elements.push(TRY(read_or_recover()));
    const bool verbatim = element.raw() != nullptr;
    const bool comma = verbatim ? eat_sym(Sym::Comma) : eat_comma_after(element.meta);
    element.meta.set_comma_after(comma);
    const bool directive_seen = directives && take_list_directives(*directives, elements.size());
    if (TRY(list_ends({first, verbatim, comma, directive_seen}, kind))) return {};
  }
}

}  // namespace vlog_parser::parser
