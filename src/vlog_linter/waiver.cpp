#include "vlog_linter/waiver.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/utf8.hpp"

namespace vlog_linter {
namespace {

constexpr std::uint32_t EndOfFile = std::numeric_limits<std::uint32_t>::max();

// Takes the first comment off a text that holds comments and white space only.
std::string_view take_comment(std::string_view& text) {
  text = base::trim_start(text);
  const std::size_t close = text.starts_with("/*") ? text.find("*/", 2) : std::string_view::npos;
  const std::string_view comment = text.substr(0, close == std::string_view::npos ? text.size() : close + 2);
  text.remove_prefix(comment.size());
  return comment;
}

std::string_view content_of(std::string_view comment) {
  if (comment.starts_with("/*")) base::consume_suffix(comment, "*/");
  return base::trim(comment.substr(std::min<std::size_t>(2, comment.size())));
}

std::string_view take_word(std::string_view& text) {
  text = base::trim_start(text);
  std::size_t size = 0;
  while (size < text.size()) {
    const base::DecodedChar next = base::decode_char(text.substr(size));
    if (base::is_white_space(next.code)) break;
    size += next.size;
  }
  const std::string_view word = text.substr(0, size);
  text.remove_prefix(size);
  return word;
}

class WaiverReader {
 public:
  explicit WaiverReader(const LintContext& context) : context_(context) {}

  std::vector<InlineWaiver> read() && {
    for (const Comment* merged : context_.comments()) {
      // The lexer joins the comments that trail one token: `x = 1; /* why */ // tarvex: waive r`.
      for (std::string_view rest = merged->range.slice(context_.text()); !rest.empty();) {
        const std::string_view comment = take_comment(rest);
        const auto end = static_cast<std::uint32_t>(merged->range.end - rest.size());
        read_comment(content_of(comment), {static_cast<std::uint32_t>(end - comment.size()), end});
      }
    }
    return std::move(waivers_);
  }

 private:
  void read_comment(std::string_view content, TextRange range) {
    const bool product_prefix = base::consume_prefix(content, "tarvex:");
    if (!product_prefix && !base::consume_prefix(content, "verilog_lint:")) return;
    const std::string_view verb = take_word(content);
    if (verb != "waive" && verb != "waive-start" && verb != "waive-stop") return;

    const std::string_view rule = take_word(content);
    const std::uint32_t line = context_.lines().line_col(range.start).line;
    if (rule.empty() || !content.empty()) {
      waivers_.push_back({.problem = "malformed waiver: expected `// tarvex: waive <rule-name>`", .range = range});
    } else if (verb == "waive") {
      const std::uint32_t covered = starts_its_line(range, line) ? line + 1 : line;
      waivers_.push_back({rule, {}, range, covered, covered, product_prefix});
    } else if (verb == "waive-start") {
      open_[rule].push_back(waivers_.size());
      waivers_.push_back({rule, {}, range, line, EndOfFile, product_prefix});
    } else {
      stop(rule, range, line);
    }
  }

  void stop(std::string_view rule, TextRange range, std::uint32_t line) {
    std::vector<std::size_t>& starts = open_[rule];
    if (starts.empty()) {
      waivers_.push_back(
          {.problem = fmt::format("`waive-stop {}` has no matching `waive-start`", rule), .range = range});
      return;
    }
    waivers_[starts.back()].last_line = line;
    starts.pop_back();
  }

  bool starts_its_line(TextRange comment, std::uint32_t line) const {
    std::string_view before = TextRange{context_.lines().line_starts()[line - 1], comment.start}.slice(context_.text());
    if (line == 1) base::consume_prefix(before, base::ByteOrderMark);
    return base::trim_end(before).empty();
  }

  const LintContext& context_;
  std::vector<InlineWaiver> waivers_;
  std::map<std::string_view, std::vector<std::size_t>> open_;  // by rule, the `waive-start`s not yet stopped
};

}  // namespace

std::vector<InlineWaiver> read_waivers(const LintContext& context) { return WaiverReader(context).read(); }

}  // namespace vlog_linter
