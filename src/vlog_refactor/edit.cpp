#include "vlog_refactor/edit.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace vlog_refactor {

std::vector<Warning> notes(Warning::Kind kind, std::vector<std::string> sentences) {
  std::vector<Warning> warnings;
  warnings.reserve(sentences.size());
  for (std::string& sentence : sentences) warnings.push_back({.kind = kind, .sentence = std::move(sentence)});
  return warnings;
}

std::string apply(std::string_view text, std::span<const TextEdit> edits) {
  std::string result;
  result.reserve(text.size());
  std::size_t cursor = 0;
  const auto append_stretch = [&](std::size_t from, std::size_t to) {
    if (to > text.size() || from > to || !base::is_char_boundary(text, from) || !base::is_char_boundary(text, to)) {
      return;
    }
    result.append(text.substr(from, to - from));
  };
  for (const TextEdit& edit : edits) {
    if (edit.range.end > text.size() || edit.range.start < cursor || edit.range.start > edit.range.end) continue;
    append_stretch(cursor, edit.range.start);
    result.append(edit.new_text);
    cursor = edit.range.end;
  }
  append_stretch(cursor, text.size());
  return result;
}

namespace {

// The edits in the order they apply, equal ranges in the order given; refused when two of them overlap.
base::Result<std::vector<const TextEdit*>> ordered(std::span<const TextEdit> edits) {
  std::vector<const TextEdit*> order;
  order.reserve(edits.size());
  for (const TextEdit& edit : edits) order.push_back(&edit);
  std::ranges::stable_sort(order, {},
                           [](const TextEdit* edit) { return std::pair(edit->range.start, edit->range.end); });
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (order[i]->range.start < order[i - 1]->range.end) {
      return base::fail(fmt::format("two edits overlap at byte {}", order[i]->range.start));
    }
  }
  return order;
}

bool splits(std::string_view text, std::size_t length, std::uint32_t at) {
  return at != 0 && at != length && at < text.size() && base::is_continuation_byte(text[at]);
}

}  // namespace

// The edits are checked as if applied from the last to the first, which keeps the offsets of the earlier ones,
// and then applied in one forward copy. That copy is not `apply`'s: a text that starts inside a character (a stray
// continuation byte) would lose its first stretch there, and a write keeps every byte it does not replace.
base::Result<std::string> apply_checked(std::string_view text, std::span<const TextEdit> edits) {
  const std::vector<const TextEdit*> order = TRY(ordered(edits));
  std::size_t length = text.size();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const TextRange range = (*it)->range;
    if (range.end < range.start || range.end > length) {
      return base::fail(fmt::format("an edit ends at byte {}, past the end ({})", range.end, length));
    }
    if (splits(text, length, range.start) || splits(text, length, range.end)) {
      return base::fail(fmt::format("an edit at byte {} splits a character", range.start));
    }
    length = length - (range.end - range.start) + (*it)->new_text.size();
  }
  std::string result;
  result.reserve(length);
  std::size_t copied = 0;
  for (const TextEdit* edit : order) {
    result.append(text.substr(copied, edit->range.start - copied)).append(edit->new_text);
    copied = edit->range.end;
  }
  result.append(text.substr(copied));
  return result;
}

std::vector<TextEdit> joined_at_offsets(std::vector<TextEdit> edits) {
  std::vector<TextEdit> joined;
  joined.reserve(edits.size());
  for (TextEdit& edit : edits) {
    TextEdit* last = joined.empty() ? nullptr : &joined.back();
    if (last && last->range.empty() && last->range.start == edit.range.start) {
      last->range.end = edit.range.end;
      last->new_text += edit.new_text;
    } else {
      joined.push_back(std::move(edit));
    }
  }
  return joined;
}

std::string_view line_break(std::string_view text) { return text.contains("\r\n") ? "\r\n" : "\n"; }

std::string with_line_ends(std::string_view text, std::string_view eol) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    if (text[at] == '\n') {
      out += eol;
    } else {
      out += text[at];
    }
  }
  return out;
}

std::vector<Shift> Shift::of(std::span<const TextEdit> edits) {
  std::vector<Shift> shifts;
  shifts.reserve(edits.size());
  for (const TextEdit& edit : edits) {
    shifts.push_back({.start = edit.range.start,
                      .end = edit.range.end,
                      .new_len = static_cast<std::uint32_t>(edit.new_text.size())});
  }
  return shifts;
}

namespace {

constexpr std::uint32_t Max = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) { return a > Max - b ? Max : a + b; }
std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b) { return a < b ? 0 : a - b; }

}  // namespace

TextRange map_range(std::span<const Shift> shifts, TextRange range) {
  std::uint32_t start = range.start;
  std::uint32_t length = range.end >= range.start ? range.end - range.start : 0;
  bool replaced = false;
  for (const Shift& shift : shifts) {
    if (shift.end <= range.start) {
      start = saturating_sub(saturating_add(start, shift.new_len), shift.end - std::min(shift.start, shift.end));
    }
    if (!replaced && shift.start == range.start && shift.end == range.end) {
      length = shift.new_len;
      replaced = true;
    }
  }
  const std::uint32_t end = start > Max - length ? start : start + length;
  return {start, end};
}

std::vector<TextRange> written_ranges(std::span<const TextEdit> edits) {
  std::vector<Shift> shifts = Shift::of(edits);
  std::ranges::stable_sort(shifts, {}, [](const Shift& shift) { return std::pair(shift.start, shift.end); });
  std::vector<TextRange> ranges;
  ranges.reserve(shifts.size());
  // A new text starts where its range did, moved by the length changes of the edits before it: those all end at or
  // before that start, and a later insertion at the same offset comes behind it.
  std::int64_t delta = 0;
  for (const Shift& shift : shifts) {
    const auto start = static_cast<std::uint32_t>(std::clamp<std::int64_t>(shift.start + delta, 0, Max));
    ranges.push_back({start, start > Max - shift.new_len ? start : start + shift.new_len});
    delta += std::int64_t{shift.new_len} - (std::int64_t{shift.end} - shift.start);
  }
  return ranges;
}

}  // namespace vlog_refactor
