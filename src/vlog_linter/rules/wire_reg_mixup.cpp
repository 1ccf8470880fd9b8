#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace wire_reg_mixup {

void check(const LintContext& context, Findings& findings) {
  if (const std::string extension = context.extension(); extension != "sv" && extension != "svh") return;
  for (const Token& token : context.rare_tokens()) {
    if (token.is(Kw::Reg))
      findings.report(context.tokens().range_of(token), "`reg` in a SystemVerilog file; use `logic`");
  }
}

}  // namespace wire_reg_mixup

const Rule WireRegMixup{
    .name = "wire-reg-mixup",
    .summary = "use `logic` instead of `reg` in SystemVerilog files",
    .severity = Severity::Error,
    .doc = R"(`reg` suggests a register, but it only names a variable, which may as well be combinational logic.
SystemVerilog has `logic` for the same type. It promises nothing, and it can be driven by a procedural block, a
continuous assignment or a port alike, so nobody has to choose between `wire` and `reg` any more.

Every `reg` keyword is reported **in a file that ends in `.sv` or `.svh`**, in either case. Other files, texts
without a name, macro definitions and `wire` are left alone. There is no fix.)",
    .default_on = true,
    .check = wire_reg_mixup::check,
};

}  // namespace vlog_linter::rules
