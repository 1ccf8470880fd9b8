// The picked members are laid out by themselves and put in the place of their lines.
#include "vlog_formatter/selection.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <fmt/core.h>

#include "base/overloaded.hpp"
#include "vlog_formatter/auto_style.hpp"
#include "vlog_formatter/format/fmt.hpp"
#include "vlog_formatter/printer.hpp"
#include "vlog_formatter/scope.hpp"
#include "vlog_parser/line_index.hpp"

namespace vlog_formatter {
namespace {

SelectionError refusal(std::string_view reason) { return {fmt::format("cannot format the selection: {}", reason)}; }

// A run of members. It is found by its path, so it also applies to the formatted text.
struct Pick {
  struct Step {
    std::size_t member = 0;
    std::size_t scope = 0;
  };

  std::vector<Step> path;
  // The run that is laid out.
  std::size_t first = 0;
  std::size_t last = 0;
  // The members of the run whose lines the layout replaces: the others are the rows of an aligned group beside them,
  // which lend their columns and stay as they are.
  std::size_t written_first = 0;
  std::size_t written_last = 0;
  // Of the members written; only to sort and merge picks.
  TextRange bytes;
  LineRange lines;
};

struct Tree {
  vlog_parser::TokenList tokens;
  ast::SourceFile file;
  std::vector<vlog_parser::ParseDiagnostic> diagnostics;
  std::vector<fence::Region> regions;
  Scope root;

  static base::Result<Tree, vlog_parser::Error> parse(std::string_view text) {
    auto tokens = vlog_parser::tokenize(text);
    if (!tokens) return base::fail(vlog_parser::Error{std::move(tokens).error()});
    Tree tree{.tokens = *std::move(tokens)};
    if (auto strict = vlog_parser::parse(tree.tokens)) {
      tree.file = *std::move(strict);
    } else {
      vlog_parser::TolerantParse tolerant = vlog_parser::parse_tolerant(tree.tokens);
      if (tolerant.diagnostics.empty()) return base::fail(vlog_parser::Error{std::move(strict).error()});
      tree.file = std::move(tolerant.file);
      tree.diagnostics = std::move(tolerant.diagnostics);
    }
    tree.regions = fence::collect(tree.tokens, tree.file);
    tree.root = file_scope(tree.file, tree.regions);
    return tree;
  }

  bool has_members() const { return !std::holds_alternative<std::monostate>(root.nodes); }

  // Null when the path or the indexes do not exist.
  const Scope* scope_of(const Pick& pick) const {
    const Scope* scope = &root;
    for (const Pick::Step step : pick.path) {
      if (step.member >= scope->members.size() || step.scope >= scope->members[step.member].scopes.size())
        return nullptr;
      scope = &scope->members[step.member].scopes[step.scope];
    }
    return pick.last < scope->members.size() ? scope : nullptr;
  }

  base::Result<void, SelectionError> check_clear(std::span<const Pick> picks) const {
    for (const vlog_parser::ParseDiagnostic& diagnostic : diagnostics) {
      if (std::ranges::any_of(picks, [&](const Pick& pick) { return concerns(pick, diagnostic.range.start); })) {
        return base::fail(refusal(fmt::format("it contains a syntax error at {}:{}: {}", diagnostic.line,
                                              diagnostic.col, diagnostic.message)));
      }
    }
    return {};
  }

  // A missing closer is reported at the token after the run.
  bool concerns(const Pick& pick, std::uint32_t error_offset) const {
    const Scope* scope = scope_of(pick);
    if (!scope) return false;
    const std::span<const Member> members = scope->members;
    const TextRange run{members[pick.first].range.start, members[pick.last].range.end};
    const bool starts_next = pick.last + 1 < members.size() && members[pick.last + 1].range.start == error_offset;
    return run.contains(error_offset) || (!starts_next && error_offset == Source(file.text()).next_token(run.end));
  }
};

bool fills_its_lines(const Source& source, const Member& first, const Member& last) {
  return source.is_first_on_line(first.extent.start) && source.is_last_on_line(last.extent.end);
}

// The runs of members that may have been aligned by hand. Parameter declarations always align together; assignments
// and case items only where one of them has more blanks before its second cell than a row puts there.
struct AlignedRuns {
  const Source& source;
  const Scope& scope;

  // Whether the member at `upper` and the one below it could be rows of one group.
  bool together(std::size_t upper) const {
    return std::visit(base::Overloaded{
                          [&](ast::List<ast::Item> items) {
                            const auto is_param = [](const ast::Item& item) {
                              return item.is<ast::ParamDecl>() && item.meta->attributes.empty();
                            };
                            return is_param(items[upper]) && is_param(items[upper + 1]) &&
                                   continues_group(items[upper + 1]);
                          },
                          [&](const auto& nodes) {
                            return second_cell(source, nodes[upper]) && second_cell(source, nodes[upper + 1]) &&
                                   continues_group(nodes[upper + 1]);
                          },
                          [](std::monostate) { return false; },
                      },
                      scope.nodes);
  }

  bool may_be_aligned(std::size_t first, std::size_t last) const {
    return std::visit(base::Overloaded{
                          [](ast::List<ast::Item>) { return true; },
                          [&](const auto& nodes) {
                            for (std::size_t i = first; i <= last; ++i) {
                              if (is_widened(source, second_cell(source, nodes[i]), 1)) return true;
                            }
                            return false;
                          },
                          [](std::monostate) { return false; },
                      },
                      scope.nodes);
  }
};

// Finds the members that lines select.
class Locator {
 public:
  explicit Locator(const Tree& tree) : tree_(tree), source_(tree.file.text()), index_(tree.file.text()) {}

  // Sorted and disjoint. Nothing when one of the ranges covers only part of a design unit.
  std::optional<std::vector<Pick>> pick_all(std::span<const LineRange> ranges) const {
    std::vector<Pick> picks;
    for (LineRange lines : ranges) {
      std::optional<Pick> next = pick(lines);
      while (next && !picks.empty() && next->bytes.start < picks.back().bytes.end && !cuts_unit(*next, lines)) {
        lines = {std::min(picks.back().lines.first, next->lines.first),
                 std::max(picks.back().lines.last, next->lines.last)};
        picks.pop_back();
        next = pick(lines);
      }
      if (!next) continue;
      if (cuts_unit(*next, lines)) return std::nullopt;
      picks.push_back(*std::move(next));
    }
    return picks;
  }

 private:
  std::optional<Pick> pick(LineRange lines) const {
    Pick pick;
    if (!descend(pick, lines)) return std::nullopt;
    widen_to_lines(pick);
    const Pick selected = pick;
    widen_to_aligned_group(pick);
    widen_to_lines(pick);
    const bool same_scope = pick.path.size() == selected.path.size();
    pick.written_first = same_scope ? selected.first : pick.first;
    pick.written_last = same_scope ? selected.last : pick.last;

    const std::span<const Member> members = members_at(pick);
    const auto is_fenced = [&](std::size_t index) {
      return fence::region_at(tree_.regions, members[index].range.start);
    };
    while (pick.first <= pick.last && is_fenced(pick.first)) ++pick.first;
    while (pick.first <= pick.last && is_fenced(pick.last)) --pick.last;
    pick.written_first = std::max(pick.written_first, pick.first);
    pick.written_last = std::min(pick.written_last, pick.last);
    while (pick.written_first <= pick.written_last && is_fenced(pick.written_first)) ++pick.written_first;
    while (pick.written_first <= pick.written_last && is_fenced(pick.written_last)) --pick.written_last;
    if (pick.written_first > pick.written_last) return std::nullopt;

    pick.bytes = {members[pick.written_first].extent.start, members[pick.written_last].extent.end};
    pick.lines = {line(pick.bytes.start), line(pick.bytes.end)};
    return pick;
  }

  // Into the innermost scope that holds all the lines. False when they touch none of its members.
  bool descend(Pick& pick, LineRange lines) const {
    for (const Scope* scope = &tree_.root;;) {
      const std::span<const Member> members = scope->members;
      const auto first =
          std::ranges::partition_point(members, [&](const Member& m) { return line(m.extent.end) < lines.first; });
      const auto end =
          std::ranges::partition_point(members, [&](const Member& m) { return line(m.extent.start) <= lines.last; });
      if (first >= end) return false;
      pick.first = first - members.begin();
      pick.last = end - members.begin() - 1;
      if (pick.first < pick.last) return true;

      const auto inner = std::ranges::find_if(first->scopes, [&](const Scope& next) { return holds(next, lines); });
      if (inner == first->scopes.end()) return true;
      pick.path.push_back({.member = pick.first, .scope = static_cast<std::size_t>(inner - first->scopes.begin())});
      scope = &*inner;
    }
  }

  // Strictly between the line of its opener and that of its closer.
  bool holds(const Scope& scope, LineRange lines) const {
    return !scope.members.empty() && line(source_.skip_space_back(scope.range.start)) < lines.first &&
           lines.last < line(source_.next_token(scope.members.back().range.end));
  }

  void widen_to_lines(Pick& pick) const {
    while (true) {
      const std::span<const Member> members = members_at(pick);
      const auto shares_line_with_next = [&](std::size_t index) {
        return line(members[index].extent.end) == line(members[index + 1].extent.start);
      };
      while (pick.first > 0 && shares_line_with_next(pick.first - 1)) --pick.first;
      while (pick.last + 1 < members.size() && shares_line_with_next(pick.last)) ++pick.last;
      if (pick.path.empty() || fills_its_lines(source_, members[pick.first], members[pick.last])) return;
      pick.first = pick.last = pick.path.back().member;
      pick.path.pop_back();
    }
  }

  // So that typing on one line does not undo the columns, its group is laid out with it; only the lines selected are
  // written.
  void widen_to_aligned_group(Pick& pick) const {
    const AlignedRuns rows{source_, *tree_.scope_of(pick)};
    std::size_t first = pick.first;
    std::size_t last = pick.last;
    while (first > 0 && rows.together(first - 1)) --first;
    while (last + 1 < rows.scope.members.size() && rows.together(last)) ++last;
    if (rows.may_be_aligned(first, last)) {
      pick.first = first;
      pick.last = last;
    }
  }

  bool cuts_unit(const Pick& pick, LineRange lines) const {
    return std::ranges::any_of(members_at(pick).subspan(pick.first, pick.last - pick.first + 1),
                               [&](const Member& member) {
                                 return member.is_unit_with_body() &&
                                        (line(member.range.start) < lines.first || lines.last < line(member.range.end));
                               });
  }

  std::span<const Member> members_at(const Pick& pick) const { return tree_.scope_of(pick)->members; }
  std::uint32_t line(std::uint32_t offset) const { return index_.line_col(offset).line; }

  const Tree& tree_;
  Source source_;
  vlog_parser::LineIndex index_;
};

std::size_t token_at(const vlog_parser::TokenList& tokens, std::uint32_t offset) {
  return static_cast<std::size_t>(
      std::ranges::partition_point(tokens.tokens,
                                   [&](const vlog_parser::Token& token) { return token.start() < offset; }) -
      tokens.tokens.begin());
}

// The `count` members of the scope from `first` on, laid out; items at `level`.
Doc members_doc(const Fmt& fmt, const Scope& scope, std::size_t first, std::size_t count, Level level) {
  return std::visit(base::Overloaded{
                        [](std::monostate) { return None; },
                        [&](ast::List<ast::Item> items) { return fmt.item_seq(items.subspan(first, count), level); },
                        [&](ast::List<ast::Stmt> stmts) { return fmt.stmt_seq(stmts.subspan(first, count)); },
                        [&](ast::List<ast::CaseItem> items) { return fmt.case_items(items.subspan(first, count)); },
                    },
                    scope.nodes);
}

// The members beside the constructs that hold the pick's first member, as regions that are printed as they stand.
// A member that shares its line with the one before is laid out, since a region reprints its whole first line.
std::vector<fence::Region> beside_path(const Tree& tree, const Pick& pick) {
  const Source source(tree.file.text());
  std::vector<fence::Region> regions(tree.regions.begin(), tree.regions.end());
  const auto keep = [&](std::span<const Member> members, std::size_t skipped) {
    bool in_run = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
      const bool kept = i != skipped && (in_run || source.is_first_on_line(members[i].extent.start));
      if (kept && !in_run) regions.push_back({members[i].extent.start, source.line_start(members[i].extent.start)});
      if (kept) regions.back().end = members[i].extent.end;
      in_run = kept;
    }
  };
  const Scope* scope = &tree.root;
  for (const Pick::Step step : pick.path) {
    const Member& holder = scope->members[step.member];
    keep(scope->members, step.member);
    for (std::size_t other = 0; other < holder.scopes.size(); ++other) {
      if (other != step.scope) keep(holder.scopes[other].members, holder.scopes[other].members.size());
    }
    scope = &holder.scopes[step.scope];
  }
  keep(scope->members, pick.first);
  return fence::normalize(std::move(regions));
}

// The indentation that the formatter gives the first member of the pick, whatever the source gives it: the top-level
// construct that holds it laid out, with all that does not hold the member kept as it stands, and the blanks before
// the same token there. Formatting keeps every token, so it is found by its place among them. Empty at the top level,
// where nothing is indented.
std::string nesting_prefix(const Tree& tree, const Pick& pick, const Config& config) {
  if (pick.path.empty()) return {};
  const std::size_t top = pick.path.front().member;
  const Member& outer = tree.root.members[top];
  const std::vector<fence::Region> kept = beside_path(tree, pick);
  const Fmt fmt(config, tree.file.text(), {.regions = kept});
  const std::string printed = fmt.print(members_doc(fmt, tree.root, top, 1, 0));
  const auto tokens = vlog_parser::tokenize(printed);
  const std::size_t place = token_at(tree.tokens, tree.scope_of(pick)->members[pick.first].range.start) -
                            token_at(tree.tokens, outer.range.start);
  if (!tokens || place >= tokens->tokens.size()) throw std::logic_error("a token went missing in the layout");
  const Source source(printed);
  const std::uint32_t line = source.line_start(tokens->tokens[place].start());
  return std::string(source.slice(line, source.skip_blanks(line)));
}

// The lines of the printed run that hold the members written, found by their tokens, which formatting keeps: from
// the line after the last token before them to the end of the line of their own last token.
TextRange written_part(const Tree& tree, const Scope& scope, const Pick& pick, const Source& printed) {
  const auto tokens = vlog_parser::tokenize(printed.text());
  if (!tokens) throw std::logic_error("the layout does not lex");
  const std::size_t run_start = token_at(tree.tokens, scope.members[pick.first].range.start);
  // Where the member ends in the layout; it is followed by another member of the run.
  const auto end_of = [&](std::size_t member) {
    const std::size_t next = token_at(tree.tokens, scope.members[member + 1].range.start) - run_start;
    if (next == 0 || next > tokens->tokens.size()) throw std::logic_error("a token went missing in the layout");
    return printed.line_tail(tokens->end_of(tokens->tokens[next - 1]));
  };
  TextRange part{0, printed.size()};
  if (pick.written_first > pick.first)
    part.start = printed.line_start(printed.skip_space(end_of(pick.written_first - 1)));
  if (pick.written_last < pick.last) part.end = end_of(pick.written_last);
  return part;
}

// Which rows of a group tell whether it was lined up by hand.
enum class Witnesses : std::uint8_t {
  All,     // as the whole file's formatting tells it
  Beside,  // only the rows beside the members a selection writes, which stay as they stand
};

std::string render_run(const Tree& tree, const Scope& scope, const Pick& pick, TextRange cut, const Config& config,
                       Witnesses witnesses) {
  // Comments before the cut may be leading comments of the first member. They are already in the output.
  std::vector<fence::Region> regions{{.end = cut.start}};
  const auto fences = std::ranges::lower_bound(tree.regions, cut.start, {}, &fence::Region::start);
  regions.insert(regions.end(), fences, std::ranges::lower_bound(tree.regions, cut.end, {}, &fence::Region::start));

  const std::size_t count = pick.last - pick.first + 1;
  const std::string prefix = nesting_prefix(tree, pick, config);
  const std::size_t width = Page{.indent = config.indent, .prefix = prefix}.prefix_width();
  const Level level = config.indent == 0 ? 0 : width / config.indent + (width % config.indent != 0);

  std::vector<TextRange> quiet;
  if (witnesses == Witnesses::Beside) {
    quiet.push_back({scope.members[pick.written_first].extent.start, scope.members[pick.written_last].extent.end});
  }
  const Fmt fmt(config, tree.file.text(), {.regions = regions, .quiet = quiet});
  const std::string text = fmt.print(members_doc(fmt, scope, pick.first, count, level), prefix);
  const Source printed(text);
  const TextRange part = written_part(tree, scope, pick, printed);
  return std::string(
      printed.slice(printed.line_start(printed.skip_space(part.start)), printed.skip_space_back(part.end)));
}

// Nothing when a pick is not found, or shares a line with something else.
std::optional<std::string> splice(const Tree& tree, std::span<const Pick> picks, const Config& config,
                                  Witnesses witnesses) {
  const Source source(tree.file.text());
  std::string output;
  std::uint32_t copied = 0;
  for (const Pick& pick : picks) {
    const Scope* scope = tree.scope_of(pick);
    if (!scope) return std::nullopt;
    const Member& first = scope->members[pick.first];
    const Member& last = scope->members[pick.last];
    const TextRange laid_out{source.line_start(first.extent.start), source.skip_blanks(last.extent.end)};
    const Member& written_first = scope->members[pick.written_first];
    const Member& written_last = scope->members[pick.written_last];
    const TextRange cut{source.line_start(written_first.extent.start), source.skip_blanks(written_last.extent.end)};
    if (!fills_its_lines(source, first, last) || !fills_its_lines(source, written_first, written_last) ||
        cut.start < copied) {
      return std::nullopt;
    }
    output += source.slice(copied, cut.start);
    output += render_run(tree, *scope, pick, laid_out, config, witnesses);
    copied = cut.end;
  }
  return output.append(source.text().substr(copied));
}

base::Result<void, FormatError> verify_spliced(const Tree& input, std::string_view output, std::span<const Pick> picks,
                                               const Config& config, Witnesses witnesses) {
  TRY(verify_equivalence_items(input.tokens, output, &input.file));
  const auto tree = Tree::parse(output);
  if (!tree) return base::fail(VerificationError::unreadable_output(tree.error()));
  if (!tree->has_members()) return base::fail(refusal("the output is not the same kind"));
  TRY(tree->check_clear(picks));
  const std::optional<std::string> again = splice(*tree, picks, config, witnesses);
  if (!again) return base::fail(refusal("the selection could not be found again in the output"));
  TRY(verify_convergence(output, *again));
  return {};
}

Formatted spliced(const Tree& tree, std::span<const Pick> picks, const Config& config, Witnesses witnesses) {
  std::optional<std::string> output = splice(tree, picks, config, witnesses);
  if (!output) return base::fail(refusal("the selection could not be cut out of its lines"));
  if (*output != tree.file.text()) TRY(verify_spliced(tree, *output, picks, config, witnesses));
  return *std::move(output);
}

}  // namespace

Formatted format_selection(std::string_view text, const Config& config, std::span<const LineRange> lines) {
  if (lines.empty()) return std::string(text);
  const Config resolved = resolve_concrete(text, config).config;
  const Tree tree = TRY(Tree::parse(text));
  const auto picks = tree.has_members() ? Locator(tree).pick_all(range::merged(lines)) : std::nullopt;
  if (!picks) return format_range(text, resolved, lines);

  TRY(tree.check_clear(*picks));
  Formatted output = spliced(tree, *picks, resolved, Witnesses::All);
  // Where the rows the selection writes were the only sign that their group was lined up by hand, the next formatting
  // of the same lines, with those rows laid out, would not line them up again: the rows beside them decide then.
  const auto beside_rows = [](const Pick& pick) {
    return pick.first < pick.written_first || pick.written_last < pick.last;
  };
  if (!output && std::ranges::any_of(*picks, beside_rows)) {
    if (Formatted beside = spliced(tree, *picks, resolved, Witnesses::Beside)) return beside;
  }
  return output;
}

}  // namespace vlog_formatter
