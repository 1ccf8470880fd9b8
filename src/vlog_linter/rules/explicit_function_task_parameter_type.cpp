#include <algorithm>

#include <fmt/core.h>

#include "base/flat_map.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace explicit_function_task_parameter_type {

// A signing or a dimension alone does not.
bool names_storage_type(const ast::DataType& type) {
  return !type.name.text.empty() || type.enum_type() || type.struct_type();
}

void report(const ast::Name& argument, const ast::Subroutine& subroutine, Findings& findings) {
  if (is_macro_name(argument.text)) return;
  findings.report(argument.range,
                  fmt::format("argument `{}` of `{}` has no storage type", argument.text, subroutine.header.name.text));
}

void check_header(const ast::Subroutine& subroutine, Findings& findings) {
  const auto args = subroutine.header.ports.args;
  for (const ast::TfArg& arg : parsed(args)) {
    // The `b` of `(int a, b)` has the type of `a`.
    const bool continues = &arg != &args.front().value && arg.direction == Kw::None && arg.data_type.is_implicit();
    // A prototype need not name its arguments, so the `word_t` of `pure virtual function void f(input word_t);` is
    // a type that reads as a name.
    const bool may_be_unnamed = subroutine.is_prototype && arg.data_type.is_implicit();
    if (!continues && !may_be_unnamed && !names_storage_type(arg.data_type)) report(arg.name, subroutine, findings);
  }
}

// `input a; integer a;` gives the type in a declaration of its own.
base::FlatSet<std::string_view> variables_of(const ast::Subroutine& subroutine) {
  base::FlatSet<std::string_view> names;
  for (const ast::Stmt& stmt : subroutine.body) {
    if (const auto* data = stmt.get_if<ast::DataDecl>()) {
      for (const ast::Declarator& declarator : data->declarators) names.insert(unescaped(declarator.name.text));
    }
  }
  return names;
}

void check_body(const ast::Subroutine& subroutine, Findings& findings) {
  if (std::ranges::none_of(subroutine.body, &ast::Stmt::is<ast::PortDecl>)) return;
  const base::FlatSet<std::string_view> variables = variables_of(subroutine);
  for (const ast::Stmt& stmt : subroutine.body) {
    const auto* port = stmt.get_if<ast::PortDecl>();
    if (!port || port->net_type != Kw::None || names_storage_type(port->ty)) continue;
    for (const ast::Declarator& declarator : port->declarators) {
      if (!variables.contains(unescaped(declarator.name.text))) report(declarator.name, subroutine, findings);
    }
  }
}

void check(const LintContext& context, Findings& findings) {
  for (const ast::Item& item : context.items()) {
    // In a DPI import an argument needs no name, so its type would be taken for one.
    const ast::Subroutine* subroutine = item.subroutine();
    if (!subroutine || subroutine->dpi) continue;
    check_header(*subroutine, findings);
    check_body(*subroutine, findings);
  }
}

}  // namespace explicit_function_task_parameter_type

const Rule ExplicitFunctionTaskParameterType{
    .name = "explicit-function-task-parameter-type",
    .summary = "declare a storage type on every function and task argument",
    .severity = Severity::Warning,
    .doc = R"(An argument without a type is a `logic`, and without a dimension it is one bit wide:
`function f(input count)` silently drops all but the lowest bit of what it is given.

The rule reports every argument of a function or task that names no type; **a dimension or `signed` alone is not
one**. An argument that only continues the one before it, like the `b` of `(int a, b)`, is left alone, and so are
one that the body declares again as a variable and those of a DPI import. A prototype may leave its arguments
unnamed, so there an argument that writes nothing but a direction and one word is taken for a type and left alone;
the definition of the method is judged in full. There is no fix, since `logic` may not be what was meant.)",
    .default_on = true,
    .check = explicit_function_task_parameter_type::check,
};

}  // namespace vlog_linter::rules
