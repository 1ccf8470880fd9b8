#include "tarvex_server/features/folding.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "base/ascii.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/pairs.hpp"
#include "vlog_semantic/instantiations.hpp"

namespace tarvex_server::features::folding {
namespace {

using vlog_parser::Token;
using vlog_parser::TokenKind;

std::uint32_t line_of(const state::Document& document, std::uint32_t offset) {
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(document.text().size()));
  const auto starts = document.line_index.line_starts();
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, clamped) - starts.begin()) - 1;
}

// The line before, never below the first.
std::uint32_t before(std::uint32_t line) { return line == 0 ? 0 : line - 1; }

bool is_symbol(std::span<const Token> tokens, std::size_t index, std::string_view text) {
  return index < tokens.size() && tokens[index].is(TokenKind::Symbol) &&
         vlog_parser::spelling(tokens[index].sym()) == text;
}

using Lines = std::pair<std::uint32_t, std::uint32_t>;

// Whether code stands after `offset` on its line: `*/ if (a) begin` opens a fold on the line a comment ends on, so
// the comment's fold must end on the line before.
bool code_follows(std::string_view text, std::uint32_t offset) {
  std::size_t at = offset;
  while (at < text.size() && base::is_blank(text[at])) ++at;
  if (at == text.size() || text[at] == '\n' || text[at] == '\r') return false;
  return !text.substr(at).starts_with("//");
}

// Folds that nest, as the syntax gives them, sorted by start line with the outer one first, each with the one
// that holds it.
class Nested {
 public:
  explicit Nested(std::vector<Fold> folds) : folds_(std::move(folds)) {
    std::ranges::sort(folds_, [](const Fold& a, const Fold& b) {
      return a.start_line != b.start_line ? a.start_line < b.start_line : a.end_line > b.end_line;
    });
    std::vector<std::size_t> open;
    for (std::size_t at = 0; at < folds_.size(); ++at) {
      starts_.push_back(folds_[at].start_line);
      while (!open.empty() && folds_[open.back()].end_line < folds_[at].start_line) open.pop_back();
      parents_.push_back(open.empty() ? None : open.back());
      open.push_back(at);
    }
  }

  // The last line a fold from `start` to `end` may take without crossing one of these: no further than the end of
  // the innermost that holds its start line, and before the first that begins after its start and would end after
  // it. Sharing a line counts as crossing: an editor folds whole lines, and drops such a fold too.
  std::uint32_t nesting_end(std::uint32_t start, std::uint32_t end) const {
    const auto after = static_cast<std::size_t>(std::ranges::upper_bound(starts_, start) - starts_.begin());
    // A fold that begins earlier and holds the start line holds every fold between, so the innermost is found
    // by climbing from the last one that begins at or before it.
    std::size_t holder = after == 0 ? None : after - 1;
    while (holder != None && folds_[holder].end_line < start) holder = parents_[holder];
    if (holder != None) end = std::min(end, folds_[holder].end_line);
    for (std::size_t at = after; at < folds_.size() && folds_[at].start_line <= end; ++at) {
      if (folds_[at].end_line > end) return before(folds_[at].start_line);
    }
    return end;
  }

 private:
  static constexpr std::size_t None = SIZE_MAX;

  std::vector<Fold> folds_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::size_t> parents_;
};

std::set<Lines> lines_of(std::span<const Fold> folds) {
  std::set<Lines> lines;
  for (const Fold& fold : folds) lines.emplace(fold.start_line, fold.end_line);
  return lines;
}

// The candidates of one instantiation, or none when its tokens are not the shape the tree describes.
std::optional<std::vector<Lines>> site_folds(const state::Document& document,
                                             const vlog_parser::ast::Instantiation& node) {
  const std::span<const Token> tokens = document.tokens.tokens;
  std::size_t t = state::first_token_from(tokens, node.module_name.range.end);
  const std::vector<const vlog_parser::ast::Instance*> instances = [&] {
    std::vector<const vlog_parser::ast::Instance*> all;
    for (const vlog_parser::ast::Instance& instance : node.instances) all.push_back(&instance);
    return all;
  }();
  if (node.params) {
    if (instances.empty() || !is_symbol(tokens, t, "#") || !is_symbol(tokens, t + 1, "(")) return std::nullopt;
    const auto closed = instances::matching(tokens, t + 1, instances.front()->name.range.start, "(", ")");
    if (!closed) return std::nullopt;
    t = *closed + 1;
  }
  std::vector<std::uint32_t> closers;
  for (std::size_t at = 0; at < instances.size(); ++at) {
    const vlog_parser::ast::Instance& instance = *instances[at];
    if (at > 0) {
      if (!is_symbol(tokens, t, ",")) return std::nullopt;
      ++t;
    }
    if (t >= tokens.size() || tokens[t].start() != instance.name.range.start) return std::nullopt;
    ++t;
    while (is_symbol(tokens, t, "[")) {
      const auto closed = instances::matching(tokens, t, instance.range.end, "[", "]");
      if (!closed) return std::nullopt;
      t = *closed + 1;
    }
    if (!is_symbol(tokens, t, "(")) return std::nullopt;
    const auto closed = instances::matching(tokens, t, instance.range.end, "(", ")");
    if (!closed || document.tokens.end_of(tokens[*closed]) != instance.range.end) return std::nullopt;
    closers.push_back(tokens[*closed].start());
    t = *closed + 1;
  }
  if (!is_symbol(tokens, t, ";")) return std::nullopt;
  std::vector<Lines> folds{
      {line_of(document, node.module_name.range.start), before(line_of(document, tokens[t].start()))}};
  for (std::size_t at = 0; at < instances.size(); ++at) {
    const Lines fold{line_of(document, instances[at]->name.range.start), before(line_of(document, closers[at]))};
    const bool taken = std::ranges::any_of(folds, [&](const Lines& earlier) { return earlier.first == fold.first; });
    if (fold.first < fold.second && !taken) folds.push_back(fold);
  }
  return folds;
}

}  // namespace

std::optional<std::size_t> instances::matching(std::span<const Token> tokens, std::size_t start, std::uint32_t limit,
                                               std::string_view open, std::string_view close) {
  std::size_t depth = 0;
  for (std::size_t at = start; at < tokens.size() && tokens[at].start() < limit; ++at) {
    const Token& token = tokens[at];
    if (!token.is(TokenKind::Symbol)) continue;
    if (vlog_parser::spelling(token.sym()) == open) {
      ++depth;
    } else if (vlog_parser::spelling(token.sym()) == close) {
      if (depth == 0) return std::nullopt;
      if (depth == 1) return at;
      --depth;
    }
  }
  return std::nullopt;
}

std::vector<Fold> scope_and_comment_folds(const state::Document& document) {
  std::vector<Fold> folds;
  for (const pairs::Pair& pair : document.keyword_pairs().pairs) {
    const Fold fold{line_of(document, pair.open.start), before(line_of(document, pair.close.start)), Kind::Region};
    if (fold.start_line < fold.end_line) folds.push_back(fold);
  }
  const auto comment = [&](const vlog_parser::Comment& found) {
    const std::uint32_t last = std::max(found.range.start, found.range.end == 0 ? 0 : found.range.end - 1);
    const std::uint32_t end_line = line_of(document, last);
    const Fold fold{line_of(document, found.range.start),
                    code_follows(document.text(), found.range.end) ? before(end_line) : end_line, Kind::Comment};
    if (fold.start_line < fold.end_line) folds.push_back(fold);
  };
  for (const Token& token : document.tokens.tokens) {
    for (const vlog_parser::Comment& leading : document.tokens.leading(token)) comment(leading);
    if (const vlog_parser::Comment* trailing = document.tokens.trailing(token)) comment(*trailing);
  }
  std::ranges::stable_sort(folds, {}, [](const Fold& fold) { return std::pair(fold.start_line, fold.end_line); });
  folds.erase(std::ranges::unique(folds, {}, [](const Fold& fold) { return std::pair(fold.start_line, fold.end_line); })
                  .begin(),
              folds.end());
  return folds;
}

std::vector<Fold> branch_folds(const state::Document& document, std::span<const Fold> others) {
  const std::set<Lines> taken = lines_of(others);
  // A branch may begin inside a block and end after it, as a guard around its `begin` alone does; its fold is
  // shortened to the lines before the block it would cross.
  const Nested syntax(std::vector<Fold>(others.begin(), others.end()));
  std::vector<std::uint32_t> open;
  std::vector<Fold> folds;
  const auto record = [&](std::uint32_t start, std::uint32_t end) {
    if (start >= end) return;
    end = syntax.nesting_end(start, end);
    if (start < end && !taken.contains({start, end})) folds.push_back({start, end, Kind::Region});
  };
  for (const Token& token : document.tokens.tokens) {
    if (!token.is(TokenKind::Directive)) continue;
    std::string_view text = document.tokens.text(token);
    if (!text.starts_with('`')) continue;
    std::size_t end = 1;
    while (end < text.size() && is_identifier_byte(text[end])) ++end;
    const std::string_view word = text.substr(1, end - 1);
    const std::uint32_t line = line_of(document, token.start());
    if (word == "ifdef" || word == "ifndef") {
      open.push_back(line);
    } else if ((word == "else" || word == "elsif") && !open.empty()) {
      record(open.back(), before(line));
      open.back() = line;
    } else if (word == "endif" && !open.empty()) {
      record(open.back(), before(line));
      open.pop_back();
    }
  }
  std::ranges::stable_sort(folds, {}, &Fold::start_line);
  return folds;
}

std::vector<Fold> instance_folds(const state::Document& document, std::span<const Fold> others) {
  const std::set<Lines> taken = lines_of(others);
  std::vector<Fold> folds;
  for (const auto& site : vlog_semantic::instantiations::walk(document.source.items)) {
    const std::optional<std::vector<Lines>> found = site_folds(document, *site.instantiation);
    if (!found) continue;
    for (const Lines& lines : *found) {
      if (lines.first < lines.second && !taken.contains(lines))
        folds.push_back({lines.first, lines.second, Kind::Region});
    }
  }
  std::ranges::stable_sort(folds, [](const Fold& a, const Fold& b) {
    return a.start_line != b.start_line ? a.start_line < b.start_line : a.end_line > b.end_line;
  });
  folds.erase(std::ranges::unique(folds, {}, &Fold::start_line).begin(), folds.end());
  return folds;
}

std::vector<Fold> folding_ranges(const state::Document& document) {
  std::vector<Fold> folds = scope_and_comment_folds(document);
  const std::vector<Fold> instantiations = instance_folds(document, folds);
  folds.insert(folds.end(), instantiations.begin(), instantiations.end());
  const std::vector<Fold> branches = branch_folds(document, folds);
  folds.insert(folds.end(), branches.begin(), branches.end());
  std::ranges::stable_sort(folds, {}, &Fold::start_line);
  return folds;
}

}  // namespace tarvex_server::features::folding
