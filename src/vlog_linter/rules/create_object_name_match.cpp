#include <fmt/core.h>

#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace create_object_name_match {

// `T::type_id::create`, or `type_id::create` inside the class itself.
bool is_factory_create(const ast::Expr& callee) {
  const auto* create = callee.get_if<ast::Scoped>();
  if (!create || create->name.text != "create") return false;
  const auto* scoped = create->base->get_if<ast::Scoped>();
  return scoped ? scoped->name.text == "type_id" : plain_name(*create->base) == "type_id";
}

const ast::Expr* name_argument(const ast::Call& call) {
  for (const ast::ExprItem& argument : call.args) {
    const auto* named = argument.expr->get_if<ast::NamedArg>();
    if (named && named->name.text == "name") return named->value;
  }
  return call.args.empty() ? nullptr : call.args.front().expr;
}

// The `x` of `x` or `this.x`.
std::optional<std::string_view> variable_of(const ast::Expr& lhs) {
  const auto* member = lhs.get_if<ast::Member>();
  return member && plain_name(*member->base) == "this" ? member->name.text : plain_name(lhs);
}

void judge(std::string_view variable, const ast::Expr& value, Findings& findings) {
  const auto* call = value.get_if<ast::Call>();
  if (!call || !is_factory_create(*call->callee) || !naming::is_judged(variable)) return;
  const ast::Expr* argument = name_argument(*call);
  const auto literal = argument ? argument->get_if<ast::StringLit>() : std::nullopt;
  if (!literal || literal->text.contains('\\') || literal->text.substr(1, literal->text.size() - 2) == variable) return;
  findings.report(argument->range,
                  fmt::format("`type_id::create` is given the name {} but assigned to `{}`", literal->text, variable));
}

void judge(const ast::DataDecl& decl, Findings& findings) {
  for (const ast::Declarator& declarator : decl.declarators) {
    if (declarator.init) judge(declarator.name.text, *declarator.init, findings);
  }
}

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    if (const auto* decl = item.get_if<ast::DataDecl>()) judge(*decl, findings);
  }
  for (const ast::Stmt& stmt : context.stmts()) {
    if (const auto* decl = stmt.get_if<ast::DataDecl>()) judge(*decl, findings);
    if (const auto* assign = stmt.get_if<ast::Assign>(); assign && assign->op == Sym::Eq) {
      if (const auto variable = variable_of(*assign->lhs)) judge(*variable, *assign->rhs, findings);
    }
  }
}

}  // namespace create_object_name_match

const Rule CreateObjectNameMatch{
    .name = "create-object-name-match",
    .summary = "give `type_id::create` the name of the variable it is assigned to",
    .severity = Severity::Warning,
    .doc = R"(UVM knows a component by the name that it was created with: that name is what reports print, and what
configuration and override paths must spell. When it differs from the variable's, a path written from the source
matches nothing, silently.

The rule reports `x = T::type_id::create("y")`, also with `this.x` on the left, as the initial value of a
declaration, or with the name given as `.name("y")`. **Only a string literal is compared**: a computed name, an
array element or a member of another object on the left, and a call inside a larger expression are left alone.
There is no fix, since paths elsewhere may depend on the old name.)",
    .default_on = true,
    .check = create_object_name_match::check,
};

}  // namespace vlog_linter::rules
