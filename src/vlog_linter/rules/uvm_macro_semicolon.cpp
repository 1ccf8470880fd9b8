#include <fmt/core.h>

#include "vlog_linter/rule.hpp"
#include "vlog_linter/tokens.hpp"

namespace vlog_linter::rules {
namespace uvm_macro_semicolon {

void check(const LintContext& context, Findings& findings) {
  const auto judge = [&](const auto& node) {
    const auto* call = node.template get_if<ast::MacroCall>();
    if (!call || !call->has_semi) return;
    const std::string_view name = preproc::macro_name(context.tokens(), first_token(context, call->text.range));
    if (!name.starts_with("uvm_")) return;
    findings.report(last_byte(node.range),
                    fmt::format("`;` after macro `{}`, which expands to a complete construct", name));
  };
  for (const ast::Item& item : context.items()) judge(item);
  for (const ast::Stmt& stmt : context.stmts()) judge(stmt);
}

}  // namespace uvm_macro_semicolon

const Rule UvmMacroSemicolon{
    .name = "uvm-macro-semicolon",
    .summary = "do not write a `;` after a `` `uvm_* `` macro invocation",
    .severity = Severity::Warning,
    .doc = R"(A UVM macro expands to a complete block or declaration, so a `;` after it is an empty statement of
its own. That is harmless until the macro is the body of an `if`, where it cuts off the `else`.

The rule reports the `;` after a macro whose name begins with `uvm_` and that **stands as a statement or an item**.
After a macro inside an expression or a declaration the `;` ends the statement around it, and is left alone. There
is no fix, since a project's own `uvm_` macro may need its `;`.)",
    .check = uvm_macro_semicolon::check,
};

}  // namespace vlog_linter::rules
