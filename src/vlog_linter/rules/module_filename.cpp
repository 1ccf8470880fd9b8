#include <fmt/core.h>

#include "vlog_linter/file_name.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace module_filename {

void check(const LintContext& context, Findings& findings) {
  const auto* unit = only_top_level<ast::ModuleDecl>(context);
  if (!unit || !naming::is_judged(unit->name.text)) return;
  const std::optional<FileName> file = file_name_of(context);
  if (!file || file->stem == unit->name.text) return;
  findings.report(unit->name.range, fmt::format("{} `{}` does not match file name `{}`", spelling(unit->keyword),
                                                unit->name.text, file->shown));
}

}  // namespace module_filename

const Rule ModuleFilename{
    .name = "module-filename",
    .summary = "name a one-module file after its module",
    .severity = Severity::Style,
    .doc = R"(Readers find a module by opening the file of that name, and so do simulators that search library
directories. The file's name without its extension must therefore be the module's, letter for letter.

Only a file that declares **exactly one module, interface or program** is judged. A text without a file name, an
escaped name and a name that a macro supplies are left alone. There is no fix: either of the two names may be the
wrong one.)",
    .default_on = true,
    .check = module_filename::check,
};

}  // namespace vlog_linter::rules
