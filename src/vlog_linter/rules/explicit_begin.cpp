#include <algorithm>
#include <map>

#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace explicit_begin {

constexpr OptionSpec Options[] = {
    {.name = "always_comb_enable", .default_bool = true, .description = "check the body of an `always_comb`"},
    {.name = "always_enable", .default_bool = true, .description = "check the body of an `always`"},
    {.name = "always_ff_enable", .default_bool = true, .description = "check the body of an `always_ff`"},
    {.name = "always_latch_enable", .default_bool = true, .description = "check the body of an `always_latch`"},
    {.name = "else_enable", .default_bool = true, .description = "check the body of an `else`"},
    {.name = "final_enable", .default_bool = true, .description = "check the body of a `final`"},
    {.name = "for_enable", .default_bool = true, .description = "check the body of a `for` loop"},
    {.name = "forever_enable", .default_bool = true, .description = "check the body of a `forever` loop"},
    {.name = "if_enable", .default_bool = true, .description = "check the body of an `if`"},
    {.name = "initial_enable", .default_bool = true, .description = "check the body of an `initial`"},
    {.name = "while_enable", .default_bool = true, .description = "check the body of a `while` loop"},
};

bool is_unread(const ast::Stmt& stmt) { return stmt.is<ast::Directive, ast::Verbatim, ast::ErrorText>(); }

class Bodies {
 public:
  Bodies(const LintContext& context, Findings& findings) : context_(context), findings_(findings) {
    for (const ast::Stmt& stmt : context.stmts()) {
      if (is_unread(stmt) || stmt.is<ast::MacroCall>()) uncertain_ends_.push_back(stmt.range.end);
    }
    std::ranges::sort(uncertain_ends_);
  }

  void judge(Kw owner, const ast::Stmt* body) {
    if (!body || body->is<ast::Block, ast::Fork, ast::Empty>() || is_unread(*body)) return;
    if (!is_enabled(owner)) return;
    findings_.report(body->range, fmt::format("`{}` body is not a `begin ... end` block", spelling(owner)),
                     wrap(body->range));
  }

 private:
  // Each option is looked up once, not for every body.
  bool is_enabled(Kw owner) {
    const auto [entry, is_new] = enabled_.try_emplace(owner);
    if (is_new) entry->second = context_.option_bool(ExplicitBegin, fmt::format("{}_enable", spelling(owner)));
    return entry->second;
  }

  std::vector<Edit> wrap(TextRange body) const {
    if (std::ranges::binary_search(uncertain_ends_, body.end)) return {};
    // `begin` and `end` could land in different branches of an `ifdef`.
    if (conditional_between(context_, body.start, body.end)) return {};

    const std::string_view text = context_.text();
    const bool apart_before = spaced_before(text, body.start) || text[body.start - 1] == ')';
    const bool apart_after = spaced_after(text, body.end);
    return {Edit::insert(body.start, apart_before ? Text("begin ") : Text(" begin ")),
            Edit::insert(body.end, apart_after ? Text(" end") : Text(" end "))};
  }

  const LintContext& context_;
  Findings& findings_;
  // A macro may stand for several statements, or for half of one, so a body that ends in one has no known end.
  std::vector<std::uint32_t> uncertain_ends_;
  std::map<Kw, bool> enabled_;
};

Kw keyword_of_procedure(const ast::Item& item) {
  if (const auto* always = item.get_if<ast::Always>()) return always->keyword;
  return item.is<ast::Initial>() ? Kw::Initial : Kw::Final;
}

void check(const LintContext& context, Findings& findings) {
  Bodies bodies(context, findings);
  for (const ast::Item& item : context.items()) {
    if (const ast::Stmt* body = item.procedure_body()) {
      const auto* timed = body->get_if<ast::Timed>();
      bodies.judge(keyword_of_procedure(item), timed ? timed->body : body);
    }
  }
  for (const ast::Stmt& stmt : context.stmts()) {
    if (const auto* branch = stmt.get_if<ast::If>()) {
      bodies.judge(Kw::If, branch->then_stmt);
      if (branch->else_stmt && !branch->else_stmt->is<ast::If>()) bodies.judge(Kw::Else, branch->else_stmt);
    }
    if (const auto* loop = stmt.get_if<ast::For>()) bodies.judge(Kw::For, loop->body);
    if (const auto* loop = stmt.get_if<ast::While>()) bodies.judge(Kw::While, loop->body);
    if (const auto* loop = stmt.get_if<ast::Forever>()) bodies.judge(Kw::Forever, loop->body);
  }
}

}  // namespace explicit_begin

const Rule ExplicitBegin{
    .name = "explicit-begin",
    .summary = "wrap every body in `begin` and `end`",
    .severity = Severity::Style,
    .doc = R"(A body without `begin` and `end` holds one statement. A second one added under it is indented like the
first and runs unconditionally, and nothing complains. Some projects therefore wrap every body.

The rule judges the bodies of the `always` family, `initial`, `final`, `if`, `else`, `for`, `while` and `forever`;
each has an option that turns it off, such as `if_enable` or `forever_enable`. An `else if`, a `fork` block and a
lone `;` are accepted, a body that is a directive or text the parser kept as it stands is not judged, and `repeat`,
`foreach` and `do` are not judged. The fix adds the two words and is safe. **It is withheld when the body ends in a
macro or holds an `` `ifdef ``**, where its end is not certain.)",
    .fix = Applicability::Safe,
    .options = explicit_begin::Options,
    .check = explicit_begin::check,
};

}  // namespace vlog_linter::rules
