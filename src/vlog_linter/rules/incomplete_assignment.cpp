#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/full_case.hpp"
#include "vlog_linter/lvalues.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace incomplete_assignment {

using Names = std::vector<std::string_view>;  // ascending, without repeats

void normalize(Names& names) {
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());
}

Names intersect(const Names& one, const Names& other) {
  Names both;
  std::ranges::set_intersection(one, other, std::back_inserter(both));
  return both;
}

// A name that an `if` without `else`, or a `case` that may take no arm, writes on only some of its paths.
struct Gap {
  const ast::Stmt* branch;
  const ast::Expr* condition;
  std::string_view name;
};

// Works from the innermost statements outwards: a branch opens gaps, and each block around it closes those that
// one of its other statements writes on every path, be it before or after. What a statement writes on every path
// depends on how the statements inside it nest, so this follows the tree itself rather than the flat list.
class GapFinder {
 public:
  explicit GapFinder(FullCases& full_cases) : full_cases_(full_cases) {}

  // Those of one branch stand together.
  std::vector<Gap> gaps_in(const ast::Stmt& body) && {
    always_written(body);
    return std::move(gaps_);
  }

 private:
  Names always_written(const ast::Stmt& stmt) {
    if (const auto* assign = stmt.get_if<ast::Assign>()) return written_by(*assign);
    if (const auto* labeled = stmt.get_if<ast::Labeled>()) return always_written(*labeled->stmt);
    if (const auto* block = stmt.get_if<ast::Block>()) return written_by(*block);
    if (const auto* branch = stmt.get_if<ast::If>()) return written_by(*branch, stmt);
    if (const auto* choice = stmt.get_if<ast::Case>()) return written_by(*choice, stmt);
    return {};
  }

  static Names written_by(const ast::Assign& assign) {
    Names names;
    lvalue_targets(*assign.lhs, [&](const ast::Expr& ident, Extent) {
      if (const auto name = plain_name(ident)) names.push_back(*name);
    });
    normalize(names);
    return names;
  }

  Names written_by(const ast::Block& block) {
    const std::size_t first_gap = gaps_.size();
    Names names;
    for (const ast::Stmt& stmt : block.stmts) std::ranges::copy(always_written(stmt), std::back_inserter(names));
    normalize(names);
    const auto is_closed = [&](const Gap& gap) { return std::ranges::binary_search(names, gap.name); };
    gaps_.erase(std::remove_if(gaps_.begin() + first_gap, gaps_.end(), is_closed), gaps_.end());
    return names;
  }

  Names written_by(const ast::If& branch, const ast::Stmt& stmt) {
    const Names when_true = always_written(*branch.then_stmt);
    if (branch.else_stmt) return intersect(when_true, always_written(*branch.else_stmt));
    open_gaps(stmt, *branch.cond, when_true);
    return {};
  }

  Names written_by(const ast::Case& choice, const ast::Stmt& stmt) {
    Names by_any, by_all;
    for (const ast::CaseItem& item : choice.items) {
      const Names names = always_written(*item.stmt);
      by_all = &item == &choice.items.front() ? names : intersect(by_all, names);
      by_any.insert(by_any.end(), names.begin(), names.end());
    }
    if (by_any.empty() || full_cases_.covers_every_path(choice)) return by_all;
    normalize(by_any);
    open_gaps(stmt, *choice.selector, by_any);
    return {};
  }

  void open_gaps(const ast::Stmt& branch, const ast::Expr& condition, const Names& names) {
    for (const std::string_view name : names) gaps_.push_back({&branch, &condition, name});
  }

  FullCases& full_cases_;
  std::vector<Gap> gaps_;
};

Names assigned_whole(const LintContext& context, const ast::Stmt& branch) {
  Names names;
  for (const ast::Stmt& stmt : context.stmts_within(branch)) {
    const auto* assign = stmt.get_if<ast::Assign>();
    if (!assign) continue;
    lvalue_targets(*assign->lhs, [&](const ast::Expr& ident, Extent extent) {
      if (extent == Extent::Whole) names.push_back(ident.as<ast::Ident>().name);
    });
  }
  normalize(names);
  return names;
}

// A macro or an included file may be what sets the defaults.
bool hides_statements(const LintContext& context, const ast::Stmt& body) {
  return std::ranges::any_of(context.stmts_within(body), [](const ast::Stmt& stmt) { return is_opaque(stmt); });
}

void report(const LintContext& context, const ast::Stmt& body, std::span<const Gap> gaps, Findings& findings) {
  const Names locals = block_locals(context, body);
  const ast::Stmt* branch = nullptr;
  Names assigned;
  for (const Gap& gap : gaps) {
    if (std::exchange(branch, gap.branch) != gap.branch) assigned = assigned_whole(context, *branch);
    if (!std::ranges::binary_search(assigned, gap.name) || std::ranges::binary_search(locals, gap.name)) continue;
    findings.report(header_range(context, branch->range, *gap.condition),
                    fmt::format("`{}` is not assigned on every path; this infers a latch", gap.name));
  }
}

void check(const LintContext& context, Findings& findings) {
  FullCases full_cases(context);
  for (const ast::Item& item : context.items()) {
    const ast::Always* always = always_with(Kw::AlwaysComb, item);
    if (!always) continue;
    const std::vector<Gap> gaps = GapFinder(full_cases).gaps_in(*always->stmt);
    if (!gaps.empty() && !hides_statements(context, *always->stmt)) report(context, *always->stmt, gaps, findings);
  }
}

}  // namespace incomplete_assignment

const Rule IncompleteAssignment{
    .name = "incomplete-assignment",
    .summary = "assign every variable on every path of an always_comb",
    .severity = Severity::Warning,
    .doc = R"(A variable that an `always_comb` writes on some paths only must keep its value on the others. That
takes a latch, which the block was written to avoid. The usual cure is a default value at the top of the block.

A name is reported at an `if` without `else`, or at a `case` that may take no arm, when that statement assigns it and
**no other statement of the blocks around it writes it on every path**. A `case` is complete when it has a `default`,
or when its labels are sized literals of up to 8 bits that list every value of a selector which the file declares
that wide. `unique` and `priority` make no difference.

Loops are not looked into, so a default that a loop or a task sets is not seen. The block's own variables, names that
are only written in part, and a block that holds a macro call or an `` `include `` are left alone. There is no fix.)",
    .default_on = true,
    .check = incomplete_assignment::check,
};

}  // namespace vlog_linter::rules
