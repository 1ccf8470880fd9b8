#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/file_name.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace package_filename {

constexpr OptionSpec Options[] = {{
    .name = "allow-dash-for-underscore",
    .description = "treat a `-` in the file name as the `_` of the package name",
}};

void check(const LintContext& context, Findings& findings) {
  const auto* package = only_top_level<ast::PackageDecl>(context);
  if (!package || !naming::is_judged(package->name.text) || !context.parsed_cleanly()) return;
  const std::optional<FileName> file = file_name_of(context);
  if (!file) return;

  std::string stem(file->stem);
  if (context.option_bool(PackageFilename, "allow-dash-for-underscore")) std::ranges::replace(stem, '-', '_');
  const std::string_view name = package->name.text;
  if (stem == name || stem == fmt::format("{}_pkg", name)) return;
  findings.report(package->name.range, fmt::format("package `{}` does not match file name `{}`", name, file->shown));
}

}  // namespace package_filename

const Rule PackageFilename{
    .name = "package-filename",
    .summary = "name a one-package file after its package",
    .severity = Severity::Style,
    .doc = R"(A package must be compiled before its users, so people and build scripts look for it by name. They find
it when the file is called like the package, with or without `_pkg` added: `bus.sv` or `bus_pkg.sv` for
`package bus`. With `allow-dash-for-underscore`, `bus-pkg.sv` will do as well.

Only a file that declares **exactly one package** and parses cleanly is judged. A text without a file name, an
escaped name and a name that a macro supplies are left alone. There is no fix: either of the two names may be the
wrong one.)",
    .default_on = true,
    .options = package_filename::Options,
    .check = package_filename::check,
};

}  // namespace vlog_linter::rules
