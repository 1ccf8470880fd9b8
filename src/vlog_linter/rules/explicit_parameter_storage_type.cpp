#include <fmt/core.h>

#include "vlog_linter/decls.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace explicit_parameter_storage_type {

void check(const LintContext& context, Findings& findings) {
  walk_parameters(context, [&](const Parameter& parameter) {
    // A `specparam` cannot have a type, and a port without a keyword may continue the type before it.
    if (parameter.keyword == Kw::Specparam || (parameter.port && parameter.port->keyword == Kw::None)) return;
    if (parameter.is_type || !parameter.type.is_implicit() || is_macro_name(parameter.name.text)) return;
    findings.report(parameter.name.range,
                    fmt::format("`{}` has no storage type: `{}`", spelling(parameter.keyword), parameter.name.text));
  });
}

}  // namespace explicit_parameter_storage_type

const Rule ExplicitParameterStorageType{
    .name = "explicit-parameter-storage-type",
    .summary = "declare a storage type on every parameter",
    .severity = Severity::Style,
    .doc = R"(A parameter without a type takes the width and sign of whatever value it is given. An override with
`4'd8` and one with `8` then compute different results from the same expression.

A `parameter` or `localparam` is reported when **nothing at all** stands between its keyword and its name; a range
such as `[7:0]` is enough. Type parameters, a `specparam`, and a header's parameter that has no keyword of its own
are left alone. There is no fix, since the right type cannot be told from the default value.)",
    .default_on = true,
    .check = explicit_parameter_storage_type::check,
};

}  // namespace vlog_linter::rules
