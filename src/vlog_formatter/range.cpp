// A plan says of each item whether it is laid out, and holds no positions. So the same plan also fits the output, whose
// lines have moved, when that is formatted again for the check.
#include "vlog_formatter/range.hpp"

#include <algorithm>
#include <limits>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_formatter/auto_style.hpp"
#include "vlog_formatter/format/fmt.hpp"
#include "vlog_formatter/scope.hpp"
#include "vlog_parser/line_index.hpp"

namespace vlog_formatter {
namespace {

struct Choice {
  enum class Action : std::uint8_t { Keep, Format, Split };

  Action action = Action::Keep;
  bool gap_kept = false;  // the blank lines above it lie in no range
  // Only for a Split:
  bool header_kept = false;
  bool closing_kept = false;
  bool closing_gap_kept = false;
};

struct Plan {
  std::vector<Choice> picks;  // in source order; those of a split item's body follow its own
  bool last_gap_kept = false;
};

// The pieces of a design unit around its items.
struct UnitFrame {
  TextRange header, closing;

  UnitFrame(const Member& unit, const Source& source) {
    const Scope& body = unit.scopes.front();
    header = {unit.extent.start, source.skip_space_back(body.range.start)};
    closing = {source.next_token(body.members.back().range.end), unit.extent.end};
  }
};

class Planner {
 public:
  Planner(const ParsedSource& parsed, std::span<const LineRange> lines)
      : source_(parsed.text()), index_(parsed.text()), fences_(parsed.regions), lines_(range::merged(lines)) {}

  Plan plan(const Scope& root) && {
    scope(root);
    plan_.last_gap_kept = keeps_gap_above(source_.size());
    return std::move(plan_);
  }

 private:
  // Members that share a line are laid out together or not at all.
  void scope(const Scope& scope) {
    for (std::span<const Member> rest = scope.members; !rest.empty();) {
      std::size_t size = 1;
      while (size < rest.size() && line(rest[size - 1].extent.end) == line(rest[size].extent.start)) ++size;
      cluster(rest.first(size));
      rest = rest.subspan(size);
    }
  }

  void cluster(std::span<const Member> members) {
    const bool selected = std::ranges::any_of(members, [&](const Member& member) {
      return touched(member.extent) && !fence::region_at(fences_, member.range.start);
    });
    if (selected && members.size() == 1 && can_split(members.front())) return split(members.front());
    for (const Member& member : members) {
      plan_.picks.push_back(selected ? Choice{Choice::Action::Format, keeps_gap_above(member.extent.start)} : Choice{});
    }
  }

  bool can_split(const Member& member) const {
    return member.is_unit_with_body() && source_.is_first_on_line(member.scopes.front().range.start) &&
           source_.is_first_on_line(UnitFrame(member, source_).closing.start);
  }

  void split(const Member& unit) {
    const UnitFrame frame(unit, source_);
    plan_.picks.push_back({.action = Choice::Action::Split,
                           .gap_kept = keeps_gap_above(unit.extent.start),
                           .header_kept = !touched(frame.header),
                           .closing_kept = !touched(frame.closing),
                           .closing_gap_kept = keeps_gap_above(frame.closing.start)});
    scope(unit.scopes.front());
  }

  bool keeps_gap_above(std::uint32_t offset) const {
    if (!source_.is_first_on_line(offset)) return false;
    const TextRange gap{source_.blank_lines_above(offset),
                        offset == source_.size() ? offset : source_.line_start(offset)};
    return !gap.empty() && !touched({gap.start, gap.end - 1});
  }

  bool touched(TextRange range) const {
    const auto lines = std::ranges::lower_bound(lines_, line(range.start), {}, &LineRange::last);
    return lines != lines_.end() && lines->first <= line(range.end);
  }

  std::uint32_t line(std::uint32_t offset) const { return index_.line_col(offset).line; }

  Source source_;
  vlog_parser::LineIndex index_;
  std::span<const fence::Region> fences_;
  std::vector<LineRange> lines_;
  Plan plan_;
};

// Turns a plan into the stretches of one text that stay as they are.
class Replay {
 public:
  Replay(const ParsedSource& parsed, const Plan& plan)
      : source_(parsed.text()), picks_(plan.picks), regions_(parsed.regions) {
    scope(file_scope(parsed.file, parsed.regions));
    regions_ = fence::normalize(std::move(regions_));
    if (plan.last_gap_kept) gaps_.push_back(source_.size());
  }

  Kept kept() const { return {.regions = regions_, .splits = splits_, .gaps = gaps_, .final_space = true}; }

 private:
  void scope(const Scope& scope) {
    bool in_kept_run = false;
    for (const Member& member : scope.members) {
      const Choice pick = next_pick();
      if (pick.gap_kept) gaps_.push_back(member.extent.start);
      if (pick.action == Choice::Action::Split && member.is_unit_with_body()) split(member, pick);
      if (pick.action == Choice::Action::Keep) {
        if (!in_kept_run) keep(member.extent);
        regions_.back().end = member.extent.end;
      }
      in_kept_run = pick.action == Choice::Action::Keep;
    }
    const auto own_line = std::ranges::find_if(scope.closing, [&](const Comment& comment) {
      return comment.range.start >= (scope.members.empty() ? 0 : scope.members.back().extent.end);
    });
    if (own_line != scope.closing.end()) keep({own_line->range.start, scope.range.end});
  }

  void split(const Member& unit, const Choice& pick) {
    const UnitFrame frame(unit, source_);
    splits_.push_back({.item_start = unit.range.start, .end_keyword = frame.closing.start});
    if (pick.header_kept) keep(frame.header);
    scope(unit.scopes.front());
    if (pick.closing_gap_kept) gaps_.push_back(frame.closing.start);
    if (pick.closing_kept) keep(frame.closing);
  }

  void keep(TextRange range) { regions_.push_back({range.start, source_.line_start(range.start), range.end}); }

  Choice next_pick() { return picks_read_ < picks_.size() ? picks_[picks_read_++] : Choice{}; }

  Source source_;
  std::span<const Choice> picks_;
  std::size_t picks_read_ = 0;
  std::vector<fence::Region> regions_;
  std::vector<Split> splits_;
  std::vector<std::uint32_t> gaps_;
};

std::string format_selected_parsed(const ParsedSource& parsed, const Config& config, const Plan& plan) {
  if (std::ranges::all_of(plan.picks, [](const Choice& pick) { return pick.action == Choice::Action::Keep; })) {
    return std::string(parsed.text());
  }
  const Replay replay(parsed, plan);
  return Fmt(config, parsed.text(), replay.kept()).render(parsed.file);
}

}  // namespace

Formatted format_range(std::string_view text, const Config& config, std::span<const LineRange> lines) {
  ResolvedConfig resolved = resolve_concrete(text, config);
  if (!resolved.parsed) resolved.parsed = TRY(parse_once(text));
  return format_range_with_parsed(*resolved.parsed, resolved.config, lines);
}

Formatted format_range_with_parsed(const ParsedSource& parsed, const Config& config, std::span<const LineRange> lines) {
  const Plan plan = Planner(parsed, lines).plan(file_scope(parsed.file, parsed.regions));
  std::string output = format_selected_parsed(parsed, config, plan);
  if (output == parsed.text()) return output;
  const ParsedSource reparsed = TRY(parse_output(parsed, output));
  TRY(verify_convergence(output, format_selected_parsed(reparsed, config, plan)));
  return output;
}

namespace range {

base::Result<std::uint32_t> number(std::string_view piece, std::string_view whole) {
  const std::optional<std::uint64_t> value = base::parse_unsigned(base::trim(piece));
  if (value && *value <= std::numeric_limits<std::uint32_t>::max()) return *value;
  return base::fail(fmt::format("invalid line number `{}` in `{}`", piece, whole));
}

std::vector<LineRange> merged(std::span<const LineRange> lines) {
  std::vector<LineRange> sorted(lines.begin(), lines.end());
  std::ranges::sort(sorted);
  std::vector<LineRange> result;
  for (const LineRange next : sorted) {
    if (result.empty() || next.first > std::uint64_t{result.back().last} + 1) {
      result.push_back(next);
    } else {
      result.back().last = std::max(result.back().last, next.last);
    }
  }
  return result;
}

}  // namespace range
}  // namespace vlog_formatter
