#include <algorithm>

#include <fmt/core.h>

#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace generate_label_prefix {

constexpr std::string_view Prefixes[] = {"g_", "gen_"};

constexpr OptionSpec Options[] = {
    {.name = "prefix",
     .kind = OptionKind::StringList,
     .default_list = Prefixes,
     .description = "the beginnings a generate block's label may have"},
};

void check(const LintContext& context, Findings& findings) {
  const std::vector<std::string_view> prefixes = context.option_list(GenerateLabelPrefix, "prefix");
  if (prefixes.empty() || !context.parsed_cleanly()) return;
  visit::walk_unit_generate_blocks(context, [&](const ast::GenBlock& block) {
    const std::optional<ast::Name>& label = block.label.name;
    if (!label || !naming::is_judged(label->text)) return;
    if (std::ranges::any_of(prefixes, [&](std::string_view prefix) { return label->text.starts_with(prefix); })) return;
    findings.report(label->range, fmt::format("generate block label `{}` does not begin with {}", label->text,
                                              naming::alternatives(prefixes)));
  });
}

}  // namespace generate_label_prefix

const Rule GenerateLabelPrefix{
    .name = "generate-label-prefix",
    .summary = "prefix a generate block's label with `g_` or `gen_`",
    .severity = Severity::Style,
    .doc = R"(In a hierarchical path a generate block looks just like an instance. A prefix tells the two apart, so
the reader of `top.g_lane[2].u_fifo` knows which names to look for in which file.

The rule reports the label of a block of a generate `if`, `for` or `case` that begins with none of the entries of
`prefix`; an empty list accepts every label. **A block without a label is left to `generate-label`.** Escaped
labels, procedural blocks and a file that did not parse cleanly are left alone. There is no fix, since paths
elsewhere may spell the label.)",
    .default_on = true,
    .options = generate_label_prefix::Options,
    .check = generate_label_prefix::check,
};

}  // namespace vlog_linter::rules
