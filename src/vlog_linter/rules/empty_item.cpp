#include <algorithm>

#include "base/ascii.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_linter::rules {
namespace empty_item {

constexpr std::string_view Filler = " \t\r;";

// The `;` of a generate `if (A) ;` is its body: without it the next item would be.
std::vector<const ast::Item*> lone_bodies(const LintContext& context) {
  std::vector<const ast::Item*> bodies;
  for (const ast::Item& item : context.items()) {
    ast::for_each_gen_block(item, [&](const ast::GenBlock& block) {
      if (!block.has_begin && !block.items.empty()) bodies.push_back(&block.items.front());
    });
  }
  std::ranges::sort(bodies);
  return bodies;
}

// With the blanks before it, and with the line's end when the line holds nothing else.
TextRange deletion_of(TextRange semicolon, std::string_view text) {
  TextRange range = semicolon;
  while (range.start > 0 && base::is_blank(text[range.start - 1])) --range.start;

  const std::size_t after = std::min(text.find_first_not_of(" \t\r", range.end), text.size());
  if (after < text.size() && text[after] != '\n') return range;
  const std::size_t before = text.find_last_not_of(Filler, semicolon.start);
  if (before == std::string_view::npos || text[before] == '\n') range.end = std::min(after + 1, text.size());
  return range;
}

std::vector<Edit> fix_of(const LintContext& context, TextRange semicolon) {
  // It has attributes, or it may end something that begins behind a directive.
  const Token* previous = token_before(context, semicolon.start);
  if (semicolon.size() > 1 || (previous && previous->is(TokenKind::Directive))) return {};

  const std::string_view text = context.text();
  const TextRange range = deletion_of(semicolon, text);
  const bool would_join =
      !spaced_before(text, range.start) && !spaced_after(text, range.end) && text[range.end - 1] != '\n';
  return {{range, would_join ? Text(" ") : Text("")}};
}

void check(const LintContext& context, Findings& findings) {
  std::optional<std::vector<const ast::Item*>> bodies;
  for (const ast::Item& item : context.items()) {
    if (!item.is<ast::Empty>()) continue;
    if (!bodies) bodies = lone_bodies(context);
    if (std::ranges::binary_search(*bodies, &item)) continue;
    findings.report(item.range, "unnecessary `;`; a null item does nothing", fix_of(context, item.range));
  }
}

}  // namespace empty_item

const Rule EmptyItem{
    .name = "empty-item",
    .summary = "drop a `;` that stands where an item belongs",
    .severity = Severity::Style,
    .doc = R"(A `;` after `endmodule`, `endgenerate` or another `;` declares nothing. It is mostly a habit from other
languages, and strict tools refuse it in some of these places.

Every `;` that stands where an item belongs is reported, **except one that is the whole body of a generate `if`,
`for` or `case`**. A `;` among statements is another rule's concern. The fix is safe: it deletes the `;`, and its
line when nothing else is on it. It is withheld directly after a directive, where the `;` may end something that
cannot be seen.)",
    .default_on = true,
    .fix = Applicability::Safe,
    .check = empty_item::check,
};

}  // namespace vlog_linter::rules
