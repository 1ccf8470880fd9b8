#include "vlog_refactor/check/ledger.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/check/overlaps.hpp"

namespace vlog_refactor::check::ledger {

using vlog_parser::TokenKind;

namespace {

std::size_t count_at(const Counts& counts, const Kept& key) {
  const auto found = counts.find(key);
  return found == counts.end() ? 0 : found->second;
}

std::size_t minus(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

void count(Counts& counts, const Piece& piece) {
  if (auto key = kept_of(piece)) ++counts[std::move(*key)];
}

// The non-empty edits, which are all that can overlap a piece.
RangeOverlaps edit_ranges(std::span<const TextEdit> edits) {
  std::vector<TextRange> ranges;
  for (const TextEdit& edit : edits) {
    if (!edit.range.empty()) ranges.push_back(edit.range);
  }
  return RangeOverlaps(std::move(ranges));
}

bool is_token(const Piece& piece, std::string_view text) {
  return piece.kind == Piece::Kind::Token && piece.text == text;
}

// The placeholder that the port refactorings write stands alone in a connection's parentheses, as in
// `.en(/* TODO: connect */)`. Deleted together with them, it is their own text that goes, not a comment of the user's.
bool placeholder_goes_with_its_parentheses(const Pieces& pieces, std::size_t at, const RangeOverlaps& ranges) {
  if (pieces[at].second.text != Placeholder || at == 0 || at + 1 >= pieces.size()) return false;
  const auto& [open_range, open] = pieces[at - 1];
  const auto& [close_range, close] = pieces[at + 1];
  return is_token(open, "(") && is_token(close, ")") && ranges.any(open_range) && ranges.any(pieces[at].first) &&
         ranges.any(close_range);
}

}  // namespace

std::string Piece::shown() const {
  return kind == Kind::Comment ? fmt::format("the comment `{}`", text) : fmt::format("the token `{}`", text);
}

std::optional<Kept> kept_of(const Piece& piece) {
  if (piece.kind == Piece::Kind::Comment) return Kept{"comment", piece.text};
  if (piece.token == TokenKind::Attribute) return Kept{"attribute", piece.text};
  return std::nullopt;
}

std::string times(std::size_t count) {
  switch (count) {
    case 0:
      return "never";
    case 1:
      return "once";
    case 2:
      return "twice";
    default:
      return fmt::format("{} times", count);
  }
}

std::string and_list(std::span<const std::string> names) {
  if (names.empty()) return "no files";
  const auto quoted = [](const std::string& name) { return fmt::format("`{}`", name); };
  if (names.size() == 1) return quoted(names[0]);
  std::string text;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    if (i > 0) text += ", ";
    text += quoted(names[i]);
  }
  return text + " and " + quoted(names.back());
}

std::optional<Pieces> pieces(std::string_view text) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return std::nullopt;
  return pieces(*tokens);
}

Pieces pieces(const vlog_parser::TokenList& tokens) {
  Pieces list;
  list.reserve(tokens.size());
  const auto comment = [&](const vlog_parser::Comment& c) {
    list.push_back({c.range, Piece{.kind = Piece::Kind::Comment, .text = std::string(c.text)}});
  };
  for (const vlog_parser::Token& token : tokens.tokens) {
    for (const auto& c : tokens.leading(token)) comment(c);
    if (token.kind() != TokenKind::Eof) {
      list.push_back(
          {tokens.range_of(token),
           Piece{.kind = Piece::Kind::Token, .token = token.kind(), .text = std::string(tokens.text(token))}});
    }
    if (const auto* trailing = tokens.trailing(token)) comment(*trailing);
  }
  std::ranges::stable_sort(list, [](const auto& a, const auto& b) {
    return std::pair(a.first.start, a.first.end) < std::pair(b.first.start, b.first.end);
  });
  return list;
}

base::Result<Split> Split::read(std::string_view old_text, std::string_view new_text, std::span<const TextEdit> edits,
                                std::string_view file, std::string_view operation) {
  const auto before = vlog_parser::tokenize(old_text);
  const auto after = vlog_parser::tokenize(new_text);
  return read(before ? &*before : nullptr, after ? &*after : nullptr, edits, file, operation);
}

base::Result<Split> Split::read(const vlog_parser::TokenList* old_tokens, const vlog_parser::TokenList* new_tokens,
                                std::span<const TextEdit> edits, std::string_view file, std::string_view operation) {
  if (!old_tokens || !new_tokens) {
    return base::fail(fmt::format("{} would no longer lex after {}; no edits were made.", file, operation));
  }
  Split split{.before = pieces(*old_tokens), .after = pieces(*new_tokens)};
  for (const TextEdit& edit : edits) {
    auto written = pieces(edit.new_text);
    if (!written)
      return base::fail(fmt::format("{} would write text that does not lex; no edits were made.", operation));
    split.written.push_back(std::move(*written));
  }
  return split;
}

Ledger Ledger::of(const Split& split, std::span<const TextEdit> edits, std::uint32_t moved_start,
                  std::uint32_t moved_end) {
  Ledger ledger;
  const RangeOverlaps ranges = edit_ranges(edits);
  for (std::size_t at = 0; at < split.before.size(); ++at) {
    const auto& [range, piece] = split.before[at];
    const auto key = kept_of(piece);
    if (!key || placeholder_goes_with_its_parentheses(split.before, at, ranges)) continue;
    ++ledger.before[*key];
    if (!ranges.any(range)) continue;
    ++ledger.deleted[*key];
    if (moved_start != moved_end && moved_start <= range.start && range.end <= moved_end) ++ledger.carried[*key];
  }
  for (const auto& [range, piece] : split.after) count(ledger.after, piece);
  for (const Pieces& written : split.written) {
    for (const auto& [range, piece] : written) count(ledger.written, piece);
  }
  return ledger;
}

base::Result<void> Ledger::check(std::string_view file, std::string_view operation, const Counts& arriving) const {
  std::vector<Kept> keys;
  for (const Counts* table : {&before, &after, &written}) {
    for (const auto& [key, _] : *table) keys.push_back(key);
  }
  std::ranges::sort(keys);
  keys.erase(std::ranges::unique(keys).begin(), keys.end());
  for (const Kept& key : keys) {
    if (count_at(after, key) + count_at(carried, key) < count_at(before, key)) {
      return base::fail(fmt::format("{} would delete the {} `{}` in {}; {}s are never dropped, so nothing was edited.",
                                    operation, key.kind, key.text, file, key.kind));
    }
  }
  for (const Kept& key : keys) {
    const std::size_t free = minus(count_at(deleted, key), count_at(carried, key));
    const std::size_t wrote = count_at(written, key);
    if (wrote > free + count_at(arriving, key) && key.text != Placeholder) {
      const std::string where = free > 0 ? fmt::format("where it deletes it {}", times(free)) : "without deleting it";
      return base::fail(
          fmt::format("{} would write the {} `{}` {} in {} {}; {}s are never duplicated, so nothing was edited.",
                      operation, key.kind, key.text, times(wrote), file, where, key.kind));
    }
  }
  for (const Kept& key : keys) {
    const std::size_t expected = minus(count_at(before, key), count_at(deleted, key)) + count_at(written, key);
    const std::size_t now = count_at(after, key);
    if (now != expected) {
      return base::fail(
          fmt::format("{} would leave the {} `{}` in {} {}, where its edits account for it {}; nothing was edited.",
                      operation, key.kind, key.text, file, times(now), times(expected)));
    }
  }
  return {};
}

base::Result<void> positions_match(const Split& split, std::span<const TextEdit> edits, std::string_view file,
                                   std::string_view operation) {
  const RangeOverlaps ranges = edit_ranges(edits);
  std::vector<const Piece*> expected;
  expected.reserve(split.after.size());
  std::size_t next_edit = 0;
  const auto emit_edits_up_to = [&](std::uint32_t start) {
    while (next_edit < edits.size() && edits[next_edit].range.start <= start) {
      for (const auto& [range, piece] : split.written[next_edit]) expected.push_back(&piece);
      ++next_edit;
    }
  };
  for (const auto& [range, piece] : split.before) {
    emit_edits_up_to(range.start);
    if (!ranges.any(range)) expected.push_back(&piece);
  }
  for (; next_edit < edits.size(); ++next_edit) {
    for (const auto& [range, piece] : split.written[next_edit]) expected.push_back(&piece);
  }
  const std::size_t common = std::min(expected.size(), split.after.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Piece& now = split.after[i].second;
    if (!(now == *expected[i])) {
      return base::fail(fmt::format("{} would write {} where {} belongs in {}; no edits were made.", operation,
                                    now.shown(), expected[i]->shown(), file));
    }
  }
  if (split.after.size() < expected.size()) {
    return base::fail(
        fmt::format("{} would lose {} in {}; no edits were made.", operation, expected[common]->shown(), file));
  }
  if (split.after.size() > expected.size()) {
    return base::fail(fmt::format("{} would add {} to {}, which is not part of the edit; no edits were made.",
                                  operation, split.after[common].second.shown(), file));
  }
  return {};
}

base::Result<void> pieces_match(const Split& split, std::span<const TextEdit> edits, std::string_view file,
                                std::string_view operation) {
  TRY(Ledger::of(split, edits, 0, 0).check(file, operation, {}));
  return positions_match(split, edits, file, operation);
}

}  // namespace vlog_refactor::check::ledger
