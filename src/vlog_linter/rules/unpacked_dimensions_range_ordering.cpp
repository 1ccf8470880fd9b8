#include "vlog_linter/decls.hpp"
#include "vlog_linter/literal.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace unpacked_dimensions_range_ordering {

bool counts_downwards(const ast::Dim& dim) {
  const auto left = literal::decimal_value(*dim.left);
  const auto right = dim.right ? literal::decimal_value(*dim.right) : std::nullopt;
  if (!right) return false;
  return left ? *right < *left : *right == 0;
}

void check(const LintContext& context, Findings& findings) {
  walk_dims(context, [&](Packing packing, const ast::Dim& dim) {
    if (packing == Packing::Unpacked && counts_downwards(dim)) {
      findings.report(dim.range, "unpacked dimension counts downwards; write it as `[0:N-1]`");
    }
  });
}

}  // namespace unpacked_dimensions_range_ordering

const Rule UnpackedDimensionsRangeOrdering{
    .name = "unpacked-dimensions-range-ordering",
    .summary = "declare an unpacked dimension in increasing order, `[0:N-1]`",
    .severity = Severity::Style,
    .doc = R"(`mem [N]` means `mem [0:N-1]`, and unpacked arrays are assigned and connected from left to right, not
by index. So one array declared `[N-1:0]` among the others silently reverses the elements.

An unpacked dimension is reported when both bounds are plain numbers and the right one is smaller, or when the right
one is `0` and the left an expression. Sizes, queues and bounds that cannot be compared are left alone. **There is no
fix, because turning the range round reverses every assignment pattern and connection.**)",
    .default_on = true,
    .check = unpacked_dimensions_range_ordering::check,
};

}  // namespace vlog_linter::rules
