// Files, and the runs of members that make up a body: what separates them, and what is kept as written.
#include <algorithm>
#include <optional>
#include <vector>

#include "base/text.hpp"
#include "vlog_formatter/format/fmt.hpp"
#include "vlog_formatter/printer.hpp"

namespace vlog_formatter {
namespace {

// `uvm_object_utils_begin and its kin
bool at_utils_macro(const ast::Item& item, std::string_view suffix) {
  const auto* call = item.get_if<ast::MacroCall>();
  if (!call) return false;
  std::string_view name = call->text.text.substr(0, call->text.text.find_first_of(" \t("));
  return base::consume_suffix(name, suffix) && (name == "`uvm_object_utils" || name == "`uvm_component_utils");
}

}  // namespace

Fmt::Fmt(const Config& config, std::string_view text, Kept kept)
    : config_(config), style_(config.explicit_choices.laid_over(config.style)), source_(text), kept_(kept) {}

std::string Fmt::render(const ast::SourceFile& file) const {
  const Doc content = file.fragment ? fragment(*file.fragment) : item_seq(file.items, 0);
  // A whole file mostly comes out about as long as it went in.
  const std::size_t room = source_.size() + source_.size() / 8;
  std::string text = print(concat(content, dangling(file.trailing_comments), kept_gap(source_.size())), {}, room);
  if (!ends_as_written()) {
    // The blanks that end the last line of a kept region are part of it; the blank lines after it are not.
    std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
    if (region_at_end()) end = std::min(text.find_first_of("\r\n", end), text.size());
    text.erase(end).append(source_.line_break());
  }
  // `insert` answers a reference, which `return` would copy: the whole text once more.
  if (!source_.byte_order_mark().empty()) text.insert(0, source_.byte_order_mark());
  return text;
}

bool Fmt::region_at_end() const {
  return !kept_.regions.empty() && source_.blank_lines_below(kept_.regions.back().end) == source_.size();
}

bool Fmt::ends_as_written() const {
  return kept_.final_space && (region_at_end() || std::ranges::binary_search(kept_.gaps, source_.size()));
}

std::string Fmt::print(const Doc& doc, std::string_view prefix, std::size_t room) const {
  return print_at(doc, {.line_length = config_.line_length,
                        .indent = config_.indent,
                        .line_break = source_.line_break(),
                        .prefix = prefix,
                        .room = room});
}

Doc Fmt::fragment(const ast::Fragment& fragment) const {
  if (const auto* statements = fragment.get_if<ast::StmtsFragment>()) return stmt_seq(statements->stmts);
  // The other two are kept whole or not at all.
  if (!kept_.regions.empty()) return region_text(kept_.regions.front());
  const Doc above = kept_gap(source_.skip_space(source_.byte_order_mark().size()));
  if (const auto* cover = fragment.get_if<ast::CoverItemsFragment>()) return concat(above, cover_items(cover->items));
  const auto& list = fragment.as<ast::EnumMembersFragment>();
  const auto entry_at = [&](std::size_t index) { return enum_member(list.members[index]); };
  return concat(above, list_rows({list.members.size(), entry_at, list.directives}).doc);
}

// With the blank lines above and below, so that the white space around kept text comes back too.
Doc Fmt::region_text(const fence::Region& region) const {
  return Doc::region(
      source_.slice(source_.blank_lines_above(region.line_start), source_.blank_lines_below(region.end)));
}

Doc Fmt::kept_gap(std::uint32_t offset) const {
  if (!std::ranges::binary_search(kept_.gaps, offset)) return None;
  return Doc::region(
      source_.slice(source_.blank_lines_above(offset), offset == source_.size() ? offset : source_.line_start(offset)));
}

// An item or a statement with its comments, or what is left of it to print when it is kept.
Doc Fmt::member(const ast::Surroundings& meta, std::uint32_t start, base::FunctionRef<Doc()> layout) const {
  if (kept_.regions.empty() && kept_.gaps.empty()) return with_meta(meta, layout());
  const Doc above =
      kept_gap(meta.leading_comments.empty() ? start : std::min(start, meta.leading_comments.front().range.start));
  const fence::Region* region = fence::region_at(kept_.regions, start);
  if (!region) return concat(above, with_meta(meta, layout()));
  return concat(above, leading_comments(meta.leading_comments), region->start == start ? region_text(*region) : None);
}

// What stands between a header and its end keyword.
Doc Fmt::body(const Doc& members, CommentSpan closing) const {
  return concat(indent(Hard, members, dangling(closing)), Hard);
}

// The same for a block, where a comment after the opener stays on its line: `begin // why`.
Doc Fmt::nest(const ast::Meta& first, vlog_parser::TextRange first_range, const Doc& sequence,
              CommentSpan closing) const {
  const bool head_comment = !first->leading_comments.empty() &&
                            first->leading_comments.front().range.start < first_range.start &&
                            !is_first_on_line(first->leading_comments.front());
  return concat(indent(head_comment ? Doc::space_before_comment(0) : Hard, sequence, dangling(closing)), Hard);
}

Doc Fmt::empty_nest(CommentSpan closing) const {
  if (closing.empty() || is_first_on_line(closing.front())) return body(None, closing);
  return concat(after_code(&closing.front()), body(None, closing.subspan(1)));
}

// Assignments whose operators were lined up by hand stay lined up, whatever the alignment choice.
Doc Fmt::stmt_seq(ast::List<ast::Stmt> stmts) const {
  const auto start_of = [&](const ast::Stmt& stmt) { return second_cell(source_, stmt); };
  const auto cells_of = [&](const ast::Stmt& stmt) {
    const auto& assign = stmt.as<ast::Assign>();
    return std::array{expr(assign.lhs), concat(assign.op, assign_rhs(expr(assign.rhs)), semi(stmt.semi_comments)),
                      None};
  };
  const std::span<const Row> rows = hand_aligned(stmts, AssignmentTable, start_of, cells_of);
  return sequence(stmts, [&](const ast::Stmt& stmt) {
    const std::size_t index = &stmt - stmts.data();
    if (!rows.empty() && rows[index].aligned) return group(render_row(rows[index], AssignmentTable, *this));
    return stmt_kind(stmt);
  });
}

Doc Fmt::item_docs(const ast::Item& item, Level level) const {
  const auto split = std::ranges::lower_bound(kept_.splits, item.range.start, {}, &Split::item_start);
  if (split != kept_.splits.end() && split->item_start == item.range.start) return split_unit(item, *split, level);
  return member(*item.meta, item.range.start, [&] { return item_kind(item, level); });
}

// The second `;` of `wire a;;` stays where it is.
bool Fmt::follows_on_line(const ast::Item& item, const ast::Item& previous) const {
  return item.is<ast::Empty>() && ast::all_empty(item.meta->leading_comments, item.meta->attributes) &&
         !fence::region_at(kept_.regions, item.range.start) && previous.range.end <= item.range.start &&
         !source_.slice(previous.range.end, item.range.start).contains('\n');
}

// One row for each of the parameter declarations that `items` begins with.
std::span<const Row> Fmt::aligned_params(ast::List<ast::Item> items, Level level) const {
  const auto is_param = [](const ast::Item& item) { return item.is<ast::ParamDecl>(); };
  const std::size_t count = std::ranges::find_if_not(items, is_param) - items.begin();
  const std::span<Row> rows(arena().allocate<Row>(count), count);
  for (std::size_t i = 0; i < count; ++i) new (&rows[i]) Row(param_decl_cells(items[i]));
  align_groups(rows, DeclarationTable, align_context(level));
  return rows;
}

// The members of a body after its first part, laid out one part at a time while they are printed.
class Fmt::ItemSource final : public DocSource {
 public:
  ItemSource(const Fmt& fmt, ItemRun run) : fmt_(fmt), run_(run) {}

  std::span<const Doc> next() override {
    if (run_.rest.empty()) return {};
    // The part before this one has been printed, and nothing else points into what it took.
    if (mark_) {
      fmt_.arena().rewind(*mark_);
    } else {
      mark_ = fmt_.arena().mark();
    }
    part_ = fmt_.item_part(run_);
    return {&part_, 1};
  }

  bool done() const override { return run_.rest.empty(); }

 private:
  const Fmt& fmt_;
  ItemRun run_;
  std::optional<base::Arena::Mark> mark_;
  Doc part_;
};

// Kept text and the `_utils_begin` nesting look at more than one member, so a body with them is laid out whole.
bool Fmt::may_stream(ast::List<ast::Item> items) const {
  if (!kept_.regions.empty() || !kept_.splits.empty() || !kept_.gaps.empty()) return false;
  return !config_.uvm_utils_indent ||
         std::ranges::none_of(items, [](const ast::Item& item) { return at_utils_macro(item, "_begin"); });
}

// A part ends before a member that starts a line of its own, so that the next part begins with a line break, and
// never inside a run of parameter declarations, whose columns are lined up together.
bool Fmt::ends_part_before(const ItemRun& run, const ast::Item& item) const {
  return run.params.empty() && run.previous && run.previous->range.end <= item.range.start &&
         source_.slice(run.previous->range.end, item.range.start).contains('\n');
}

// The members up to where the next part may begin, each after its separator.
Doc Fmt::item_part(ItemRun& run) const {
  Run doc(*this);
  while (!run.rest.empty()) {
    const ast::Item& item = run.rest.front();
    if (!doc.empty() && ends_part_before(run, item)) break;
    run.rest = run.rest.subspan(1);
    const Doc docs = param_or_item(item, run.rest.data() + run.rest.size(), run.params, run.level);
    if (docs.empty()) continue;
    doc.append(!run.previous || follows_on_line(item, *run.previous) ? None : separator(item.meta), docs);
    run.previous = &item;
  }
  return doc.take();
}

// A parameter declaration takes its row from those of the run it belongs to, which it makes when it begins one.
Doc Fmt::param_or_item(const ast::Item& item, const ast::Item* end, std::span<const Row>& params, Level level) const {
  if (!item.is<ast::ParamDecl>()) return item_docs(item, level);
  if (params.empty()) params = aligned_params({&item, end}, level);
  const Row& row = params.front();
  params = params.subspan(1);
  return member(*item.meta, item.range.start, [&] { return concat(render_row(row, DeclarationTable, *this), ";"); });
}

// A long body is printed while it is laid out, so that its documents stay few and close at hand.
Doc Fmt::item_seq(ast::List<ast::Item> items, Level level) const {
  if (may_stream(items)) {
    ItemRun run{.rest = items, .level = level};
    const Doc first = item_part(run);
    if (run.rest.empty()) return first;
    return concat(first, streamed(*arena().make(ItemSource(*this, run))));
  }

  Doc doc;
  std::vector<Doc> outside_utils;  // what precedes each `_utils_begin` that is still open
  const auto close_utils = [&] {
    doc = concat(outside_utils.back(), indent(doc));
    outside_utils.pop_back();
  };

  std::span<const Row> params;
  const ast::Item* previous = nullptr;
  for (const ast::Item& item : items) {
    const Doc docs = param_or_item(item, items.data() + items.size(), params, level);

    if (!outside_utils.empty() && at_utils_macro(item, "_end")) close_utils();
    if (!docs.empty()) {
      append(doc, !previous || follows_on_line(item, *previous) ? None : separator(item.meta), docs);
      previous = &item;
    }
    if (config_.uvm_utils_indent && at_utils_macro(item, "_begin")) outside_utils.push_back(std::exchange(doc, None));
  }
  while (!outside_utils.empty()) close_utils();
  return doc;
}

}  // namespace vlog_formatter
