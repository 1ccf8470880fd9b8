#include "vlog_linter/decls.hpp"
#include "vlog_linter/literal.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace packed_dimensions_range_ordering {

bool counts_upwards(const LintContext& context, const ast::Expr& left, const ast::Expr& right) {
  const auto from = literal::decimal_value(left);
  if (!from) return false;
  if (const auto to = literal::decimal_value(right)) return *from < *to;
  // `[0:N-1]` does, `[0:-3]` does not.
  return *from == 0 && !right.range.slice(context.text()).starts_with('-');
}

void check(const LintContext& context, Findings& findings) {
  walk_dims(context, [&](Packing packing, const ast::Dim& dim) {
    if (packing == Packing::Packed && dim.right && counts_upwards(context, *dim.left, *dim.right)) {
      findings.report(dim.range, "packed dimension counts upwards; write it as `[N-1:0]`");
    }
  });
}

}  // namespace packed_dimensions_range_ordering

const Rule PackedDimensionsRangeOrdering{
    .name = "packed-dimensions-range-ordering",
    .summary = "declare a packed dimension in decreasing order, `[N-1:0]`",
    .severity = Severity::Warning,
    .doc = R"(In `logic [0:7] a;` bit 0 is the most significant one. Connected to a `[7:0]` signal it holds the
same number with every index mirrored, which is rarely what the next person expects of `a[0]`.

The rule reports a packed dimension whose bounds are decimal numbers with the smaller one first, and one that goes
from `0` to an expression, such as `[0:N-1]`. **No expression is evaluated**, so `[1:N]` and `[0:-3]` are left
alone. There is no fix, since turning the range round changes what every select means.)",
    .default_on = true,
    .check = packed_dimensions_range_ordering::check,
};

}  // namespace vlog_linter::rules
