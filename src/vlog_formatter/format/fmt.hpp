// The layout of every construct: a tree goes in, a document comes out. The methods are spread over this folder, one
// file for each family.
//
// Formatting twice must change nothing. So a layout may depend on the tokens, the configuration, and only those facts
// of the source that the output reproduces: a blank line before a member or around a comment, a comment being first on
// its line, columns that were aligned by hand. It never looks at how the source was wrapped or indented.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "vlog_formatter/align.hpp"
#include "vlog_formatter/doc.hpp"
#include "vlog_formatter/fence.hpp"
#include "vlog_formatter/source.hpp"
#include "vlog_formatter/style.hpp"
#include "vlog_parser/ast.hpp"

namespace vlog_formatter {

namespace ast = vlog_parser::ast;
using vlog_parser::Comment;
using vlog_parser::Kw;
using vlog_parser::Sym;
using CommentSpan = std::span<const Comment>;

// How many bodies enclose an item. It only narrows the room for aligned columns.
using Level = std::size_t;

// A module-like item or a package whose body is laid out member by member, while its header or its closing line may
// lie in a region.
struct Split {
  std::uint32_t item_start = 0;
  std::uint32_t end_keyword = 0;
};

// What stays as it is written. Each list is ascending.
struct Kept {
  std::span<const fence::Region> regions;  // printed by what starts one; what starts inside one prints nothing
  std::span<const Split> splits;
  std::span<const std::uint32_t> gaps;  // the blank lines above these offsets
  // The members a selection writes beside rows of their group that stay: only those rows tell whether the group was
  // lined up by hand, so that the next formatting of the same lines decides alike.
  std::span<const vlog_parser::TextRange> quiet;
  bool final_space = false;  // the white space at the end of the text, when a region or a gap reaches it
};

enum class Comma : std::uint8_t { Never, Always, UnlessLast };

// One entry of a comma list.
struct ListItem {
  CommentSpan above;    // on lines of their own before it
  Doc doc;              // with its attributes and the comments among them
  CommentSpan closing;  // before the comma
  const Comment* trailing = nullptr;
  Comma comma = Comma::UnlessLast;
  bool comma_break = false;  // the comma goes on the next line
};

struct ListEntries {
  std::size_t count = 0;
  base::FunctionRef<ListItem(std::size_t)> entry;
  ast::List<ast::ListDirective> directives;
};

struct ListLayout {
  Doc open = "(";
  Doc close = ")";
  CommentSpan dangling;
  bool force_break = false;  // a list with directives always breaks
  bool extra_indent = false;
  bool last_comments_dangle = false;  // comments on lines of their own after the last entry stay there
};

// Lives for one rendering.
class Fmt : DocBuilder {
 public:
  Fmt(const Config& config, std::string_view text, Kept kept);

  // sequence.cpp
  // The whole text, ending with one line break unless its end is kept.
  std::string render(const ast::SourceFile& file) const;
  std::string print(const Doc& doc, std::string_view prefix = {}, std::size_t room = 0) const;
  Doc item_seq(ast::List<ast::Item> items, Level level) const;
  Doc stmt_seq(ast::List<ast::Stmt> stmts) const;
  Doc case_items(ast::List<ast::CaseItem> items) const;

 private:
  // comment.cpp
  Doc raw_lines(std::string_view text, std::uint32_t offset, std::uint32_t col) const;
  Doc raw(const Comment& comment) const { return raw_lines(comment.text, comment.range.start, comment.col); }
  Doc stored(const ast::RawText& text) const;
  // A space and the comment, if there is one.
  Doc after_code(const Comment* comment) const;
  Doc inline_comments(CommentSpan comments) const { return comments.empty() ? None : comments_after_code(comments); }
  Doc comments_after_code(CommentSpan comments) const;
  // The comments on the current line, then `separator`, or a line break when the last one ends the line.
  Doc inline_then(CommentSpan comments, const Doc& separator) const {
    return comments.empty() ? separator : inline_run(comments, separator);
  }
  Doc inline_run(CommentSpan comments, const Doc& separator) const;
  // A place where one space stands when there are no comments, and one where nothing does.
  Doc spaced(CommentSpan comments) const { return inline_then(comments, " "); }
  Doc tight(CommentSpan comments) const { return comments.empty() ? None : inline_run(comments, " "); }
  // Comments in the place of `separator`. One after code stays there, and one on its own line stays on its own.
  Doc gap(CommentSpan comments, const Doc& separator) const {
    return comments.empty() ? separator : gap_run(comments, separator);
  }
  Doc gap_run(CommentSpan comments, const Doc& separator) const;
  Doc own_line_comment(const Comment& comment) const;
  Doc own_lines(const Comment& comment) const;
  // Most members have none, so the question is asked where they are laid out.
  Doc leading_comments(CommentSpan comments, ast::List<ast::RawText> attributes = {}) const {
    return ast::all_empty(comments, attributes) ? None : leading_lines(comments, attributes);
  }
  Doc leading_lines(CommentSpan comments, ast::List<ast::RawText> attributes) const;
  Doc leading_from(const ast::Surroundings& meta) const {
    return leading_comments(meta.leading_comments, meta.attributes);
  }
  Doc trailing(const ast::Surroundings& meta) const {
    return meta.closing_comments.empty() && !meta.trailing_comment ? None : trailing_run(meta);
  }
  Doc trailing_run(const ast::Surroundings& meta) const;
  Doc with_meta(const ast::Surroundings& meta, const Doc& doc) const {
    if (ast::all_empty(meta.leading_comments, meta.attributes, meta.closing_comments) && !meta.trailing_comment) {
      return doc;
    }
    return concat(leading_from(meta), doc, trailing(meta));
  }
  Doc dangling(CommentSpan comments) const { return comments.empty() ? None : dangling_lines(comments); }
  Doc dangling_lines(CommentSpan comments) const;
  bool is_first_on_line(const Comment& comment) const { return source_.is_first_on_line(comment.range.start); }

  // phrase.cpp
  Doc named(std::string_view name) const;
  Doc named(const ast::Name& name) const { return named(name.text); }
  Doc named(const std::optional<ast::Name>& name) const { return name ? named(*name) : None; }
  Doc named(const ast::JoinedName& name) const;
  template <class Names>
  Doc join_names(const Names& names) const {
    return join(names, ", ", [&](const auto& name) { return named(name); });
  }
  Doc join_paths(ast::List<ast::ImportPath> paths) const;
  Doc word_then(Kw word, CommentSpan comments = {}) const;
  Doc qualifier_run(ast::List<ast::Qualifier> qualifiers) const;
  Doc scope_prefix(ast::List<ast::ScopeSeg> scope) const;
  Doc semi(CommentSpan before) const { return before.empty() ? ";" : concat(spaced(before), ";"); }
  Doc closing_semi(CommentSpan before) const { return before.empty() ? ";" : concat(inline_then(before, None), ";"); }
  Doc comma_between(const ast::LabelComments& comments) const;
  Doc label_tail(const ast::Label& label) const;
  Doc label_head(const ast::Label& label) const;
  Doc parens(const Doc& inner, CommentSpan after_open = {}, CommentSpan before_close = {}) const;
  Doc guard(const ast::Expr& cond, const ast::ParenComments& comments) const;
  Doc wrap(CommentSpan after_open, const Doc& inner, CommentSpan before_close) const;
  Doc assign_rhs(const Doc& value) const;
  Doc eq(const Doc& op, const ast::LabelComments& comments, const Doc& value) const;
  Doc eq_default(const ast::LabelComments& comments, const ast::Expr* value) const;
  Doc initial_value(const ast::LabelComments& comments, const ast::Expr* value) const;
  Doc value_cell(const ast::Expr* value) const;

  // list.cpp
  ListItem entry(const ast::Meta& meta, const Doc& doc, Comma comma = Comma::UnlessLast) const;
  static Comma comma_if(bool written) { return written ? Comma::Always : Comma::Never; }
  template <class T>
  ListItem entry(const ast::ListElem<T>& element, const Doc& doc, Comma comma) const {
    return element.raw() ? ListItem{.doc = stored(*element.raw())} : entry(element.meta, doc, comma);
  }
  Doc inline_attributes(const ast::Meta& meta) const;
  ListItem directive_entry(const ast::ListDirective& directive) const;
  struct Rows {
    Doc doc;
    bool ends_in_comment = false;
  };
  Rows list_rows(const ListEntries& entries, const ListLayout& layout = {}) const;
  Doc delimited_at(const ListEntries& entries, const ListLayout& layout) const;
  template <class T, class Entry>
  Doc list(ast::List<T> elements, const ListLayout& layout, const Entry& entry_of,
           ast::List<ast::ListDirective> directives = {}) const {
    const auto entry_at = [&](std::size_t index) { return entry_of(elements[index]); };
    return delimited_at({elements.size(), entry_at, directives}, layout);
  }
  Doc expr_list(ast::List<ast::ExprItem> items, const ListLayout& layout = {}) const;
  Doc braced(ast::List<ast::ExprItem> items) const { return expr_list(items, {.open = "{", .close = "}"}); }
  Doc plain_list(ast::List<ast::ExprItem> items) const;
  AlignContext align_context(Level level) const;
  template <class T, class RowOf>
  Doc aligned_list(ast::List<ast::ListElem<T>> elements, ast::List<ast::ListDirective> directives, const Table& table,
                   Level level, ListLayout layout, const RowOf& row_of) const;

  // sequence.cpp
  // What is left of a body while it is laid out member by member.
  struct ItemRun {
    ast::List<ast::Item> rest;
    Level level = 0;
    const ast::Item* previous = nullptr;  // the last that printed anything
    std::span<const Row> params;          // those of the run of parameter declarations still to come
  };
  class ItemSource;
  bool may_stream(ast::List<ast::Item> items) const;
  bool ends_part_before(const ItemRun& run, const ast::Item& item) const;
  Doc item_part(ItemRun& run) const;
  Doc param_or_item(const ast::Item& item, const ast::Item* end, std::span<const Row>& params, Level level) const;
  bool region_at_end() const;
  bool ends_as_written() const;
  Doc region_text(const fence::Region& region) const;
  Doc kept_gap(std::uint32_t offset) const;
  Doc member(const ast::Surroundings& meta, std::uint32_t start, base::FunctionRef<Doc()> layout) const;
  static Doc separator(const ast::Meta& meta) { return meta.blank_before() ? Blank : Hard; }
  template <class Member, class Layout>
  Doc sequence(ast::List<Member> members, const Layout& layout) const;
  template <class Member, class StartOf, class CellsOf>
  std::span<const Row> hand_aligned(ast::List<Member> members, const Table& table, const StartOf& start_of,
                                    const CellsOf& cells_of) const;
  Doc body(const Doc& members, CommentSpan closing) const;
  template <class Member>
  Doc nest(ast::List<Member> members, const Doc& sequence, CommentSpan closing) const {
    return members.empty() ? empty_nest(closing) : nest(members.front().meta, members.front().range, sequence, closing);
  }
  Doc nest(const ast::Meta& first, vlog_parser::TextRange first_range, const Doc& sequence, CommentSpan closing) const;
  Doc empty_nest(CommentSpan closing) const;
  Doc item_docs(const ast::Item& item, Level level) const;
  bool follows_on_line(const ast::Item& item, const ast::Item& previous) const;
  std::span<const Row> aligned_params(ast::List<ast::Item> items, Level level) const;
  Doc fragment(const ast::Fragment& fragment) const;

  // expr.cpp
  Doc expr(const ast::Expr& expr) const;
  Doc expr(const ast::Expr* expr) const { return expr ? this->expr(*expr) : None; }
  Doc compact(const ast::Expr* expr) const;
  Doc bracket_slots(const ast::SegmentComments& comments, const Doc& first, const Doc& separator = None,
                    const Doc& second = None) const;
  Doc chain_segment(const ast::Expr& base, const Doc& separator, const ast::Name& name,
                    const ast::LabelComments& comments) const;
  Doc infix(const Doc& lhs, const Doc& op, const ast::LabelComments& comments, const Doc& rhs) const;
  Doc named_value(CommentSpan after_open, const ast::Expr& value, CommentSpan before_close,
                  const Doc& last_break) const;
  Doc foreach_vars(const ast::ForeachTarget& target) const;
  Doc layout(const ast::Ident& ident) const { return named(ident.name); }
  Doc layout(const ast::Number& number) const { return Doc::text(number.text); }
  Doc layout(const ast::StringLit& string) const { return Doc::text(string.text); }
  Doc layout(const ast::EmptyExpr&) const { return None; }
  Doc layout(const ast::Unary& unary) const;
  Doc layout(const ast::Binary& binary) const;
  Doc layout(const ast::Conditional& conditional) const;
  Doc layout(const ast::Call& call) const;
  Doc layout(const ast::New& copy) const;
  Doc layout(const ast::Index& index) const;
  Doc layout(const ast::PartSelect& select) const;
  Doc layout(const ast::Member& member) const;
  Doc layout(const ast::Scoped& scoped) const;
  Doc layout(const ast::Specialize& specialize) const;
  Doc layout(const ast::Concat& concatenation) const;
  Doc layout(const ast::Replicate& replicate) const;
  Doc layout(const ast::Stream& stream) const;
  Doc layout(const ast::StreamWith& element) const;
  Doc layout(const ast::Paren& paren) const;
  Doc layout(const ast::Cast& cast) const;
  Doc layout(const ast::Pattern& pattern) const;
  Doc layout(const ast::PatternReplicate& replicate) const;
  Doc layout(const ast::Postfix& postfix) const;
  Doc layout(const ast::Inside& inside) const;
  Doc layout(const ast::InsideMacro& inside) const;
  Doc layout(const ast::WithExpr& with) const;
  Doc layout(const ast::WithConstraints& with) const;
  Doc layout(const ast::Dist& dist) const;
  Doc layout(const ast::NamedArg& arg) const;
  Doc layout(const ast::ValueRange& range) const;
  Doc layout(const ast::TypeExpr& type) const { return data_type(*type.data_type); }
  Doc layout(const ast::MinTypMax& triple) const;

  // decl.cpp
  Doc data_type(const ast::DataType& type) const;
  Doc type_then(const ast::DataType& type, CommentSpan before_name = {}) const;
  Doc dims(ast::List<ast::Dim> dims) const;
  Doc spaced_dims(const Doc& before, ast::List<ast::Dim> list) const;
  Doc enum_type(const ast::EnumType& type) const;
  ListItem enum_member(const ast::EnumMember& member) const;
  Doc struct_type(const ast::StructType& type) const;
  Doc declarator(const ast::Declarator& declarator) const;
  Doc declarators(ast::List<ast::Declarator> list) const;
  Row param_decl_cells(const ast::Item& item) const;
  Doc drive_strength(const ast::DriveStrength* strength) const;
  Doc net_delay(const ast::NetDelay* delay) const;
  // These three leave the `;` to the item or the statement.
  Doc declaration(const ast::ParamDecl& decl) const;
  Doc declaration(const ast::DataDecl& decl) const;
  Doc declaration(const ast::PortDecl& decl) const;
  Doc layout(const ast::Typedef& decl) const;

  // routine.cpp
  Doc tf_arg(const ast::TfArg& arg) const;
  Doc tf_args(const ast::TfPorts& ports) const;
  Doc tf_header(const ast::TfPrototype& header) const;
  Doc dpi_import_prefix(const ast::DpiImport* dpi) const;
  Doc layout(const ast::Subroutine& routine) const;
  Doc layout(const ast::DpiExport& dpi) const;
  Doc layout(const ast::LetDecl& let) const;

  // item.cpp
  Doc item_kind(const ast::Item& item, Level level) const;
  Doc layout(const ast::Directive& directive) const { return stored(directive.text); }
  Doc layout(const ast::Verbatim& verbatim) const { return stored(verbatim.text); }
  Doc layout(const ast::ErrorText& error) const { return stored(error.text); }
  Doc layout(const ast::MacroCall& call) const;
  Doc layout(const ast::Empty&) const { return ";"; }
  Doc layout(const ast::ElabTask& task) const;
  Doc layout(const ast::Import& import) const;
  Doc layout(const ast::Export& exported) const;
  Doc layout(const ast::TimeUnit& unit) const;
  Doc layout(const ast::Always& always) const;
  Doc layout(const ast::Initial& initial) const;
  Doc layout(const ast::Final& final) const;
  Doc layout(const ast::Genvar& genvar) const;
  Doc layout(const ast::Defparam& defparam) const;
  Doc layout(const ast::Alias& alias) const;

  // module.cpp
  struct UnitParts {
    Doc head, body, closing;
  };
  UnitParts unit_parts(const ast::ModuleDecl& module, Level level) const;
  UnitParts unit_parts(const ast::PackageDecl& package, Level level) const;
  Doc split_unit(const ast::Item& item, const Split& split, Level level) const;
  Doc module_head(const ast::ModuleDecl& module, Level level) const;
  ListLayout header_list(CommentSpan dangling) const;
  Doc param_ports(const ast::ParamPortList& list, Level level) const;
  Doc ports(const ast::PortList& ports, Level level) const;
  Doc param_port_plain(const ast::ParamPort& port) const;
  Row param_port_cells(const ast::ListElem<ast::ParamPort>& element) const;
  Row ansi_port_cells(const ast::ListElem<ast::AnsiPort>& element) const;
  Doc layout(const ast::ModuleDecl& module, Level level) const;
  Doc layout(const ast::PackageDecl& package, Level level) const;

  // interface.cpp
  Doc modport_port(const ast::ModportPort& port) const;
  Doc clocking_skew(const ast::ClockingSkew& skew) const;
  Doc clocking_default(Kw direction, const ast::ClockingDefault* part) const;
  Doc layout(const ast::ClockingDefaults& defaults) const;
  Doc layout(const ast::ClockingSignals& signals) const;
  Doc layout(const ast::Modport& modport) const;
  Doc layout(const ast::ClockingDecl& clocking) const;

  // instance.cpp
  Table connection_table() const { return {.plain_gap = 0, .least_gap = style_.connection_align_min}; }
  Doc connection_bare(const ast::Connection& connection) const;
  Row connection_cells(const ast::ListElem<ast::Connection>& element) const;
  Doc connections(ast::List<ast::ListElem<ast::Connection>> elements, ast::List<ast::ListDirective> directives,
                  CommentSpan empty_comments, Level level) const;
  Doc instance(const ast::Instance& instance, Level level) const;
  Doc gate_delays(const ast::GateInstantiation& gate) const;
  Doc assignment(const ast::AssignPair& pair) const;
  Doc layout(const ast::Instantiation& instantiation, Level level) const;
  Doc layout(const ast::BindDirective& bind, Level level) const;
  Doc layout(const ast::GateInstantiation& gate) const;
  Doc layout(const ast::ContAssign& assign) const;

  // generate.cpp
  Doc gen_block(const ast::GenBlock& block, Level level, Placement begin) const;
  Doc begin_block(const ast::GenBlock& block, Level level) const;
  Doc layout(const ast::GenerateRegion& region, Level level) const;
  Doc layout(const ast::GenBlock& block, Level level) const;
  Doc layout(const ast::GenIf& first, Level level) const;
  Doc layout(const ast::GenFor& loop, Level level) const;
  Doc layout(const ast::GenCase& selection, Level level) const;

  // branch.cpp
  Doc block_doc(Kw opener, const ast::Block& block, Kw closer) const;
  Doc body_after(const Doc& head, const ast::Stmt& stmt) const {
    return body_after(head, stmt.meta->leading_comments, stmt, style_.begin);
  }
  Doc body_after(const Doc& head, CommentSpan comments, const ast::Stmt& stmt, Placement begin) const;
  bool joins(const ast::Label& end_label) const;
  bool joins(const ast::Stmt& branch) const;
  Doc before_else(bool joined, ast::List<ast::ListDirective> directives, CommentSpan comments) const;
  Doc else_body(CommentSpan after_else, const ast::Stmt& stmt) const;
  Doc cond(const ast::Expr& cond, const ast::ParenComments& comments) const;
  Doc case_labels(ast::List<ast::ExprItem> labels, CommentSpan before_colon, vlog_parser::TextRange item) const;
  Doc layout(const ast::Block& block) const { return block_doc(Kw::Begin, block, Kw::End); }
  Doc layout(const ast::Fork& fork) const { return block_doc(Kw::Fork, fork.block, fork.join_kw); }
  Doc layout(const ast::If& branch) const;
  Doc layout(const ast::Case& selection) const;
  Doc layout(const ast::RandCase& selection) const;

  // stmt.cpp
  Doc stmt_kind(const ast::Stmt& stmt) const;
  Doc bare_stmt(const ast::Stmt& stmt) const { return concat(stmt_kind(stmt), trailing(*stmt.meta)); }
  Doc for_open(const ast::ForComments& comments) const;
  Doc simple_assign(const ast::SimpleAssign& assign) const;
  Doc for_step(const ast::ForStep& step) const;
  Doc timing(const ast::TimingControl& control) const;
  Doc sens_list(const ast::SensList& list) const;
  Doc sens_items(ast::List<ast::SensItem> items) const;
  Doc layout(const ast::For& loop) const;
  Doc layout(const ast::While& loop) const;
  Doc layout(const ast::Repeat& loop) const;
  Doc layout(const ast::Forever& loop) const;
  Doc layout(const ast::Foreach& loop) const;
  Doc layout(const ast::Labeled& labeled) const;
  Doc layout(const ast::Timed& timed, CommentSpan semi_comments) const;
  Doc layout(const ast::Wait& wait, CommentSpan semi_comments) const;
  // The statements that always end with a `;`, without it.
  Doc phrase(const ast::DoWhile& loop) const;
  Doc phrase(const ast::Assign& assign) const;
  Doc phrase(const ast::ProcAssign& assign) const;
  Doc phrase(const ast::ExprStmt& stmt) const { return expr(stmt.expr); }
  Doc phrase(const ast::EventTrigger& trigger) const;
  Doc phrase(const ast::Return& jump) const;
  Doc phrase(const ast::Disable& disable) const;
  Doc phrase(const ast::WaitFork&) const { return "wait fork"; }
  Doc phrase(const ast::Break&) const { return "break"; }
  Doc phrase(const ast::Continue&) const { return "continue"; }

  // class.cpp
  Doc class_params(CommentSpan before_hash, CommentSpan after_hash, const Doc& list) const;
  Doc class_extends(const ast::ClassExtends& extends) const;
  Doc constraint_items(const ast::ConstraintSet& set) const;
  Doc constraint_block(const ast::ConstraintSet& set) const;
  Doc with_constraint_block(const ast::ConstraintSet& set) const;
  Doc constraint_item(const ast::ConstraintItem& item) const;
  Doc constraint_set_as_body(const Doc& head, CommentSpan comments, const ast::ConstraintSet& set) const;
  Doc layout(const ast::ClassDecl& decl, Level level) const;
  Doc layout(const ast::ConstraintDecl& decl) const;
  Doc layout(const ast::ConstraintImplies& implies) const;
  Doc layout(const ast::ConstraintIf& branch) const;
  Doc layout(const ast::ConstraintForeach& loop) const;
  Doc phrase(const ast::ConstraintExpr& constraint) const;
  Doc phrase(const ast::SolveBefore& order) const;
  Doc phrase(const ast::ConstraintUnique& unique) const;
  Doc phrase(const ast::DisableSoft& disable) const;

  // assertion.cpp
  Doc actions(const Doc& head, const ast::ActionBlock& action, CommentSpan semi_comments) const;
  Doc disable_iff(const ast::DisableIff& clause) const;
  Doc prop(const ast::Prop& prop) const;
  Doc cycle_delay(const ast::CycleDelay& delay) const;
  Doc sva_bracket(const ast::SvaRange& range, const Doc& op = None) const;
  Doc match_item(const ast::MatchItem& item) const;
  Doc layout(const ast::AssertionDecl& assertion) const;
  Doc layout(const ast::ImmediateAssert& assertion, CommentSpan semi_comments) const;
  Doc layout(const ast::DisableIff& clause) const;
  Doc layout(const ast::PropSeqDecl& decl) const;
  Doc layout(const ast::PropSpec& spec) const;
  Doc layout(const ast::Expr& operand) const { return expr(operand); }
  Doc layout(const ast::ParenProp& paren) const;
  Doc layout(const ast::PropBinary& binary) const;
  Doc layout(const ast::PropUnary& unary) const;
  Doc layout(const ast::PropCall& call) const;
  Doc layout(const ast::PropAbort& abort) const;
  Doc layout(const ast::PropDelay& delay) const;
  Doc layout(const ast::SvaRepeat& repeat) const;
  Doc layout(const ast::PropIf& branch) const;
  Doc layout(const ast::PropCase& selection) const;

  // randsequence.cpp
  Doc production(const ast::Production& production) const;
  Doc rule(const ast::Alternative& rule) const;
  Doc prod_item(const ast::ProdItem& item) const;
  Doc layout(const ast::RandSequence& grammar) const;
  Doc layout(const ast::CodeBlock& block) const;
  Doc layout(const ast::ProdCall& call) const;
  Doc layout(const ast::ProdIf& branch) const;
  Doc layout(const ast::ProdRepeat& loop) const;
  Doc layout(const ast::ProdCase& selection) const;
  Doc layout(const ast::RandJoin& rand_join) const;

  // cover.cpp
  Doc cover_event(const ast::CovergroupDecl& covergroup) const;
  Doc cover_items(ast::List<ast::CoverItem> items) const;
  Doc labelled(const ast::Label& label, const Doc& what) const;
  Doc cover_clause(Kw word, const ast::BinWith* clause, const Doc& separator = " ") const;
  Doc cover_body(CommentSpan before_body, const ast::CoverBody& body) const;
  Doc bin_spec(const ast::BinSpec& spec, CommentSpan after_eq) const;
  Doc trans_set(const ast::TransSet& set) const;
  Doc trans_repeat(const ast::TransRepeat* repeat) const;
  Doc select(const ast::SelectExpr& select) const;
  Doc layout(const ast::CovergroupDecl& covergroup) const;
  Doc layout(const ast::BinsofSel& binsof) const;
  Doc layout(const ast::SelectNot& negation) const;
  Doc layout(const ast::SelectAndOr& chain) const;
  Doc layout(const ast::SelectParen& paren) const;
  Doc phrase(const ast::OptionAssign& option) const;
  Doc phrase(const ast::BinDecl& bin) const;

  const Config& config_;
  const Style style_;  // with the explicit choices laid over it
  const Source source_;
  const Kept kept_;
};

// Whether it is short enough by nature to stay on the line of its `if` or its label.
bool is_simple(const ast::Stmt& stmt);

// Where the second cell of a member that can be a row of a group lined up by hand begins: the operator of an
// assignment without a timing control or comments at its operator; the simple statement of a case item without
// comments before it. Nothing for any other member.
std::optional<std::uint32_t> second_cell(const Source& source, const ast::Stmt& stmt);
std::optional<std::uint32_t> second_cell(const Source& source, const ast::CaseItem& item);

// Whether a member may join the aligned group of the members above it.
template <class Member>
bool continues_group(const Member& member) {
  return !member.meta.blank_before() && ast::all_empty(member.meta->leading_comments, member.meta->attributes);
}

template <class Member, class Layout>
Doc Fmt::sequence(ast::List<Member> members, const Layout& layout) const {
  Run doc(*this);
  for (const Member& next : members) {
    const Doc docs = member(*next.meta, next.range.start, [&] { return layout(next); });
    if (!docs.empty()) doc.append(doc.empty() ? None : separator(next.meta), docs);
  }
  return doc.take();
}

// The rows of the members of a body whose second cells stand where their author lined them up. `start_of` gives where
// the second cell of a member begins in the source, or nothing when the member has no row; `cells_of` makes its cells.
// A body in which no member has more blanks before its second cell than the table puts there gets no rows, so that
// nothing is laid out twice where nobody aligned anything.
template <class Member, class StartOf, class CellsOf>
std::span<const Row> Fmt::hand_aligned(ast::List<Member> members, const Table& table, const StartOf& start_of,
                                       const CellsOf& cells_of) const {
  const auto widened = [&](const Member& member) {
    const std::optional<std::uint32_t> start = start_of(member);
    return is_widened(source_, start, table.plain_gap) && !is_quiet(kept_.quiet, *start);
  };
  if (std::ranges::none_of(members, widened)) return {};

  const std::span<Row> rows(arena().allocate<Row>(members.size()), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[i];
    Row& row = *new (&rows[i]) Row{};
    row.starts_group = !continues_group(member);
    if (const std::optional<std::uint32_t> start = start_of(member)) {
      row.cells = cells_of(member);
      row.starts[0] = *start;
    }
  }
  const std::size_t indentation = std::min(config_.indent, config_.line_length);
  align_groups(rows, table,
               {.source = source_,
                .alignment = Alignment::Infer,
                .budget = config_.line_length - indentation,
                .quiet = kept_.quiet});
  return rows;
}

// A list of a header or an instantiation. It has one entry on each line as soon as any of them is aligned.
template <class T, class RowOf>
Doc Fmt::aligned_list(ast::List<ast::ListElem<T>> elements, ast::List<ast::ListDirective> directives,
                      const Table& table, Level level, ListLayout layout, const RowOf& row_of) const {
  // Only the documents of the rows outlive the list, so the rows themselves take no room in the arena: an instance's
  // connections would hold more there than their documents do.
  std::vector<Row> rows;
  rows.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    Row& row = rows.emplace_back(elements[i].raw() ? Row{} : row_of(elements[i]));
    row.trail = elements[i].comma();
    row.starts_group = !elements[i].meta->leading_comments.empty();
  }
  for (const ast::ListDirective& directive : directives) {
    if (directive.index < rows.size()) rows[directive.index].starts_group = true;
  }
  layout.force_break |= align_groups(rows, table, align_context(level + (layout.extra_indent ? 2 : 1)));

  const auto entry_at = [&](std::size_t i) {
    return entry(elements[i], render_row(rows[i], table, *this), comma_if(elements[i].comma()));
  };
  return delimited_at({elements.size(), entry_at, directives}, layout);
}

}  // namespace vlog_formatter
