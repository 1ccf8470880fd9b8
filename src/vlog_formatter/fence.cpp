#include "vlog_formatter/fence.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_formatter/scope.hpp"
#include "vlog_parser/parser.hpp"

namespace vlog_formatter::fence {
namespace {

using vlog_parser::Comment;

constexpr std::string_view OwnOff = "tarvex: off";
constexpr std::string_view OwnOn = "tarvex: on";
constexpr std::string_view CommonOff = "verilog_format: off";
constexpr std::string_view CommonOn = "verilog_format: on";

// Looks for what both markers end with: the first letter of either stands on almost every line.
bool may_have_fences(std::string_view text) {
  constexpr std::string_view Ending = ": off";
  static_assert(OwnOff.ends_with(Ending) && CommonOff.ends_with(Ending));
  for (std::size_t at = text.find(Ending); at != std::string_view::npos; at = text.find(Ending, at + 1)) {
    const std::string_view before = text.substr(0, at + Ending.size());
    if (before.ends_with(OwnOff) || before.ends_with(CommonOff)) return true;
  }
  return false;
}

// Empty for anything but a `//` comment.
std::string_view phrase_of(std::string_view comment) {
  return base::consume_prefix(comment, "//") ? base::trim(comment) : std::string_view();
}

struct Markers {
  std::vector<TextRange> off, on;
};

Markers find_markers(const vlog_parser::TokenList& tokens, const Source& source) {
  Markers markers;
  const auto note = [&](const Comment& comment) {
    if (const std::optional<Marker> marker = fence_of(comment.text)) {
      (*marker == Marker::Off ? markers.off : markers.on).push_back(comment.range);
    }
  };
  for (const vlog_parser::Token& token : tokens) {
    for (const Comment& comment : tokens.leading(token)) {
      if (source.is_first_on_line(comment.range.start)) note(comment);
    }
    if (const Comment* trailing = tokens.trailing(token)) note(*trailing);
  }
  return markers;
}

// The member that has `offset` inside it or after it on its line.
const Member* member_holding(const Scope& scope, std::uint32_t offset) {
  const auto after =
      std::ranges::upper_bound(scope.members, offset, {}, [](const Member& member) { return member.range.start; });
  return after != scope.members.begin() && offset < after[-1].extent.end ? &after[-1] : nullptr;
}

struct Place {
  const Scope* scope = nullptr;
  const Member* member = nullptr;  // null between the members
};

struct Fence {
  Region kept;    // by the formatter
  Region marked;  // from marker to marker
};

class FenceFinder {
 public:
  FenceFinder(const vlog_parser::TokenList& tokens, const ast::SourceFile& file)
      : source_(file.text()), markers_(find_markers(tokens, source_)), root_(file_scope(file)) {}

  std::vector<Region> regions(Region Fence::* which) const {
    std::vector<Region> regions;
    std::uint32_t covered = 0;
    for (const TextRange off : markers_.off) {
      if (off.start < covered) continue;
      const Fence fence = fence_from(off);
      regions.push_back(fence.*which);
      covered = fence.kept.end;
    }
    return normalize(std::move(regions));
  }

 private:
  // The members that hold `offset`, from the outermost, and then the scope if it stands between members.
  std::vector<Place> path_to(std::uint32_t offset) const {
    std::vector<Place> path;
    for (const Scope* scope = &root_; scope;) {
      const Member* member = member_holding(*scope, offset);
      path.push_back({scope, member});
      if (!member) break;
      const auto inner =
          std::ranges::find_if(member->scopes, [&](const Scope& next) { return next.range.contains(offset); });
      scope = inner == member->scopes.end() ? nullptr : &*inner;
    }
    return path;
  }

  // Where kept text can begin: whole lines are kept, and lists are never laid out in part.
  std::pair<const Scope*, std::uint32_t> anchor_of(TextRange off) const {
    std::vector<Place> path = path_to(off.start);
    if (!path.back().member) {
      if (source_.is_first_on_line(off.start) || path.size() == 1) return {path.back().scope, off.start};
      path.pop_back();
    }
    for (; !path.empty(); path.pop_back()) {
      const auto [scope, holder] = path.back();
      for (const Member* member = holder;; --member) {
        for (const std::uint32_t start : {member->range.start, member->extent.start}) {
          if (source_.is_first_on_line(start)) return {scope, start};
        }
        if (member == scope->members.data()) break;
      }
    }
    return {&root_, root_.range.start};
  }

  Fence fence_from(TextRange off) const {
    const auto [scope, start] = anchor_of(off);
    std::uint32_t end = std::max(scope->range.end, off.end);
    std::uint32_t marked_end = end;
    const auto on = std::ranges::upper_bound(markers_.on, off);
    if (on != markers_.on.end() && on->start < end) {
      const Member* holder = member_holding(*scope, on->start);
      end = holder ? holder->extent.end : on->end;
      marked_end = start == off.start ? end : on->end;
    }
    return {.kept = {start, source_.line_start(start), end},
            .marked = {off.start, source_.line_start(off.start), marked_end}};
  }

  Source source_;
  Markers markers_;
  Scope root_;
};

// Needs no tokens, so it also protects a text that does not lex.
std::vector<Region> scan_lines(const Source& source) {
  std::vector<Region> regions;
  bool open = false;
  for (std::uint32_t line_start = source.byte_order_mark().size(); line_start < source.size();) {
    std::string_view rest = source.text().substr(line_start);
    const std::string_view line = take_line(rest);
    const std::string_view phrase = phrase_of(base::trim(line));
    if (!open && phrase == OwnOff) {
      regions.push_back({source.skip_blanks(line_start), line_start, source.size()});
      open = true;
    } else if (open && phrase == OwnOn) {
      regions.back().end = line_start + base::trim_end(line).size();
      open = false;
    }
    line_start = source.size() - rest.size();
  }
  return regions;
}

}  // namespace

std::optional<Marker> fence_of(std::string_view comment) {
  const std::string_view phrase = phrase_of(comment);
  if (phrase == OwnOff || phrase == CommonOff) return Marker::Off;
  if (phrase == OwnOn || phrase == CommonOn) return Marker::On;
  return std::nullopt;
}

std::vector<Region> collect(const vlog_parser::TokenList& tokens, const ast::SourceFile& file) {
  if (!may_have_fences(file.text())) return {};
  return FenceFinder(tokens, file).regions(&Fence::kept);
}

std::vector<Region> protected_regions(std::string_view text) {
  if (!may_have_fences(text)) return {};
  std::vector<Region> regions = scan_lines(Source(text));
  if (const auto tokens = vlog_parser::tokenize(text)) {
    const vlog_parser::TolerantParse parsed = vlog_parser::parse_tolerant(*tokens);
    std::ranges::copy(FenceFinder(*tokens, parsed.file).regions(&Fence::marked), std::back_inserter(regions));
  }
  return normalize(std::move(regions));
}

const Region* region_at(std::span<const Region> regions, std::uint32_t offset) {
  const auto region = std::ranges::upper_bound(regions, offset, {}, &Region::end);
  return region != regions.end() && region->start <= offset ? &*region : nullptr;
}

std::vector<Region> normalize(std::vector<Region> regions) {
  std::ranges::sort(regions, {}, &Region::line_start);
  std::vector<Region> folded;
  for (const Region& region : regions) {
    if (folded.empty() || region.line_start >= folded.back().end) {
      folded.push_back(region);
    } else {
      folded.back().start = std::min(folded.back().start, region.start);
      folded.back().end = std::max(folded.back().end, region.end);
    }
  }
  return folded;
}

}  // namespace vlog_formatter::fence
