#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace v2001_generate_begin {

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    const auto* region = item.get_if<ast::GenerateRegion>();
    if (!region) continue;
    for (const ast::Item& inner : region->items) {
      if (!inner.is<ast::GenBlock>()) continue;
      findings.report(context.tokens().range_of(first_token(context, inner.range)),
                      "bare `begin` block inside a generate region; the region is already a scope");
    }
  }
}

}  // namespace v2001_generate_begin

const Rule V2001GenerateBegin{
    .name = "v2001-generate-begin",
    .summary = "do not write a bare `begin` block inside a generate region",
    .severity = Severity::Style,
    .doc = R"(Verilog-2001 allowed `generate begin ... end endgenerate`. Later standards allow a generate block only
as the body of an `if`, `for` or `case`, and tools that still accept the old form do not agree on the hierarchical
names inside it.

A `begin` block that stands **directly** in a generate region is reported, labelled or not. The bodies of generate
constructs and blocks nested deeper are left alone. There is no fix, because removing a labelled block changes the
paths to everything in it.)",
    .default_on = true,
    .check = v2001_generate_begin::check,
};

}  // namespace vlog_linter::rules
