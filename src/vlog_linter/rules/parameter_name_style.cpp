#include <algorithm>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_linter/decls.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"

namespace vlog_linter::rules {
namespace parameter_name_style {

constexpr std::string_view Presets[] = {"CamelCase", "ALL_CAPS"};

constexpr OptionSpec Options[] = {
    {
        .name = "localparam_style",
        .kind = OptionKind::WordList,
        .default_text = "CamelCase|ALL_CAPS",
        .allowed = Presets,
        .description = "the presets a `localparam` name may take, joined with `|`",
    },
    {
        .name = "localparam_style_regex",
        .kind = OptionKind::Pattern,
        .description = "a pattern a `localparam` name must match instead of the presets",
    },
    {
        .name = "parameter_style",
        .kind = OptionKind::WordList,
        .default_text = "CamelCase|ALL_CAPS",
        .allowed = Presets,
        .description = "the presets a `parameter` name may take, joined with `|`",
    },
    {
        .name = "parameter_style_regex",
        .kind = OptionKind::Pattern,
        .description = "a pattern a `parameter` name must match instead of the presets",
    },
};

bool fits_preset(std::string_view name, std::string_view preset) {
  if (name.empty() || !base::is_upper(name.front())) return false;
  if (preset == "CamelCase") return std::ranges::all_of(name, base::is_alphanumeric);
  return preset == "ALL_CAPS" &&
         std::ranges::all_of(name, [](char c) { return base::is_upper(c) || base::is_digit(c) || c == '_'; });
}

// The convention for one of the two keywords.
class Convention {
 public:
  Convention(const LintContext& context, std::string_view presets_option, std::string_view pattern_option)
      : presets_(base::split(context.option_text(ParameterNameStyle, presets_option), '|')),
        phrase_(context.option_is_set(ParameterNameStyle, presets_option) ? "is not " + base::join(presets_, " or ")
                                                                          : "is neither CamelCase nor ALL_CAPS") {
    if (context.option_is_set(ParameterNameStyle, pattern_option)) {
      pattern_.emplace(context, ParameterNameStyle, pattern_option);
    }
  }

  void judge(const Parameter& parameter, Findings& findings) {
    const ast::Name& name = parameter.name;
    const auto fits = [&](std::string_view preset) { return fits_preset(name.text, base::trim(preset)); };
    if (pattern_) {
      pattern_->judge(fmt::format("`{}`", spelling(parameter.keyword)), name, findings);
    } else if (naming::is_judged(name.text) && std::ranges::none_of(presets_, fits)) {
      findings.report(name.range, fmt::format("`{}` `{}` {}", spelling(parameter.keyword), name.text, phrase_));
    }
  }

 private:
  std::vector<std::string_view> presets_;
  std::string phrase_;
  std::optional<naming::Pattern> pattern_;  // replaces the presets
};

void check(const LintContext& context, Findings& findings) {
  Convention local(context, "localparam_style", "localparam_style_regex");
  Convention overridable(context, "parameter_style", "parameter_style_regex");
  walk_parameters(context, [&](const Parameter& parameter) {
    if (!parameter.is_type) (parameter.keyword == Kw::Localparam ? local : overridable).judge(parameter, findings);
  });
}

}  // namespace parameter_name_style

const Rule ParameterNameStyle{
    .name = "parameter-name-style",
    .summary = "name parameters in CamelCase or ALL_CAPS",
    .severity = Severity::Style,
    .doc = R"(In an expression a constant and a signal look alike unless their names differ. A capital first letter
tells the reader that `Depth` or `DATA_W` is fixed at elaboration and costs no logic.

Every `parameter` and `localparam` is judged, in a header, a body or a subroutine; one without a keyword counts as
the one before it. `parameter_style` and `localparam_style` choose among the presets `CamelCase` and `ALL_CAPS`. **A
`*_style_regex` option replaces the presets** for its keyword and must match the whole name. Type parameters, escaped
names and names that a macro supplies are left alone. There is no fix, because other files may use the name.)",
    .default_on = true,
    .options = parameter_name_style::Options,
    .check = parameter_name_style::check,
};

}  // namespace vlog_linter::rules
