#include <algorithm>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "vlog_linter/decls.hpp"
#include "vlog_linter/naming.hpp"
#include "vlog_linter/rule.hpp"
#include "vlog_linter/signals.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_linter::rules {
namespace dff_name_style {

constexpr std::string_view Inputs[] = {"next", "n", "d"};
constexpr std::string_view Outputs[] = {"reg", "r", "ff", "q"};
constexpr std::string_view Conditions[] = {"!rst_ni", "flush_i", "!rst_ni || flush_i", "flush_i || !rst_ni"};

constexpr OptionSpec Options[] = {
    {.name = "input",
     .kind = OptionKind::StringList,
     .default_list = Inputs,
     .description = "suffixes that mark the next-state input of a flip-flop"},
    {.name = "output",
     .kind = OptionKind::StringList,
     .default_list = Outputs,
     .description = "suffixes that mark the registered output of a flip-flop"},
    {.name = "waive_ifs_with_conditions",
     .kind = OptionKind::StringList,
     .default_list = Conditions,
     .description = "conditions whose branches are reset or flush paths and are not judged"},
    {.name = "waive_lhs_regex",
     .kind = OptionKind::Pattern,
     .default_text = "[mM][eE][mM].*",
     .description = "names that are not flip-flops at all and are left alone"},
};

std::string squeeze(std::string_view text) { return base::join(base::split_at_white_space(text), ""); }

// Each with one underscore in front.
std::vector<std::string> suffixes_of(const LintContext& context, std::string_view option) {
  std::vector<std::string> suffixes;
  for (std::string_view entry : context.option_list(DffNameStyle, option)) {
    base::consume_prefix(entry, "_");
    if (!entry.empty()) suffixes.push_back(fmt::format("_{}", entry));
  }
  return suffixes;
}

// The `a` of `a`, `a[1]` or `a[1][3:0]`.
std::optional<ast::Name> root_of(const ast::Expr& expr) {
  if (const auto* index = expr.get_if<ast::Index>()) return root_of(*index->base);
  if (const auto* select = expr.get_if<ast::PartSelect>()) return root_of(*select->base);
  const auto name = plain_name(expr);
  if (!name || is_escaped(*name)) return std::nullopt;
  return ast::Name{*name, expr.range};
}

// `count_q2` is the base `count` at stage `2`.
struct OutputName {
  std::string_view base;
  std::string_view stage;
};

class Judge {
 public:
  Judge(const LintContext& context, Findings& findings)
      : context_(context),
        findings_(findings),
        inputs_(suffixes_of(context, "input")),
        outputs_(suffixes_of(context, "output")),
        not_a_flip_flop_(context, DffNameStyle, "waive_lhs_regex") {
    for (const std::string_view condition : context.option_list(DffNameStyle, "waive_ifs_with_conditions")) {
      waived_conditions_.push_back(squeeze(condition));
    }
  }

  void block(const ast::Stmt& body) {
    if (outputs_.empty()) return;
    const std::vector<std::string_view> locals = block_locals(context_, body);
    TextRange waived_branch;
    for (const ast::Stmt& stmt : context_.stmts_within(body)) {
      if (waived_branch.contains(stmt.range)) continue;
      if (const auto* branch = stmt.get_if<ast::If>(); branch && is_waived(*branch->cond)) {
        waived_branch = branch->then_stmt->range;
      } else if (const auto* assign = stmt.get_if<ast::Assign>(); assign && assign->op == Sym::LessEq) {
        assignment(*assign, locals);
      }
    }
  }

 private:
  bool is_waived(const ast::Expr& condition) const {
    return std::ranges::count(waived_conditions_, squeeze(condition.range.slice(context_.text()))) > 0;
  }

  void assignment(const ast::Assign& assign, std::span<const std::string_view> locals) {
    const std::optional<ast::Name> left = root_of(*assign.lhs);
    if (!left || std::ranges::binary_search(locals, left->text) || not_a_flip_flop_.fits(left->text)) return;
    const std::optional<OutputName> output = as_output(left->text);
    if (!output) {
      findings_.report(left->range, fmt::format("flip-flop output `{}` does not end in {}", left->text,
                                                naming::alternatives(outputs_)));
    } else if (const auto right = root_of(*assign.rhs); right && output->stage.empty()) {
      next_state(left->text, output->base, *right);
    }
  }

  // The longest suffix that fits decides.
  std::optional<OutputName> as_output(std::string_view name) const {
    std::optional<OutputName> best;
    for (std::size_t longest = 0; const std::string& suffix : outputs_) {
      const std::size_t start = name.rfind(suffix);
      if (start == 0 || start == std::string_view::npos || suffix.size() <= longest) continue;
      const std::string_view stage = name.substr(start + suffix.size());
      if (!std::ranges::all_of(stage, base::is_digit)) continue;
      best = {name.substr(0, start), stage};
      longest = suffix.size();
    }
    return best;
  }

  void next_state(std::string_view left, std::string_view base, const ast::Name& right) {
    if (inputs_.empty() || right.text == left || !is_signal(right)) return;
    std::vector<std::string> names;
    names.reserve(inputs_.size());
    for (const std::string& suffix : inputs_) names.push_back(fmt::format("{}{}", base, suffix));
    if (std::ranges::count(names, right.text) > 0) return;
    findings_.report(right.range, fmt::format("next-state input of `{}` is `{}`; name it {}", left, right.text,
                                              naming::alternatives(names)));
  }

  bool is_signal(const ast::Name& name) const {
    const auto symbol = local_symbol_at(context_.semantics(), name.range.start);
    return symbol && vlog_linter::is_signal(context_.semantics(), *symbol);
  }

  const LintContext& context_;
  Findings& findings_;
  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
  std::vector<std::string> waived_conditions_;
  naming::Pattern not_a_flip_flop_;
};

void check(const LintContext& context, Findings& findings) {
  Judge judge(context, findings);
  for (const ast::Item& item : context.items()) {
    if (const ast::Always* always = always_with(Kw::AlwaysFf, item)) judge.block(*always->stmt);
  }
}

}  // namespace dff_name_style

const Rule DffNameStyle{
    .name = "dff-name-style",
    .summary = "name a flip-flop's output and its next-state input for each other",
    .severity = Severity::Style,
    .doc = R"(When every flip-flop is written `count_q <= count_d`, a name alone says on which side of the clock
edge a signal lies, in the source and in a waveform.

The rule judges each `<=` in an `always_ff`. Its target must end in `_` and one of the `output` suffixes,
optionally with the number of a later pipeline stage (`count_q2`). When the target has no such number and **the
value is just another signal of this file**, that signal must have the same base and an `input` suffix, or be the
target itself. Selects on either side are looked through.

Left alone are constants and computed values, targets that are members or concatenations, the block's own
variables, targets that match `waive_lhs_regex`, and the first branch of an `if` whose condition is, apart from
white space, one of `waive_ifs_with_conditions`. There is no fix, since a rename reaches beyond the line.)",
    .options = dff_name_style::Options,
    .check = dff_name_style::check,
};

}  // namespace vlog_linter::rules
