#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace legacy_generate_region {

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    if (!item.is<ast::GenerateRegion>()) continue;
    findings.report(context.tokens().range_of(first_token(context, item.range)),
                    "`generate … endgenerate` region is not needed in SystemVerilog");
  }
}

}  // namespace legacy_generate_region

const Rule LegacyGenerateRegion{
    .name = "legacy-generate-region",
    .summary = "write generate constructs without a `generate … endgenerate` region",
    .severity = Severity::Style,
    .doc = R"(Verilog-2001 wanted `generate` and `endgenerate` around every generate construct. Since IEEE 1364-2005
the two words are optional and mean nothing: they open no scope, and only cost two lines and a level of indentation.

Every region is reported at its keyword, **whatever the file's extension**. Code that must pass through a
Verilog-2001 tool still needs them, which is why the rule is off by default. There is no fix, since the region's
items would have to be indented anew.)",
    .check = legacy_generate_region::check,
};

}  // namespace vlog_linter::rules
