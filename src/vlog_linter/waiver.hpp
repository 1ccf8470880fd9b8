// Waivers in the source: `// tarvex: waive <rule-name>`, and `waive-start` ... `waive-stop` around several lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_linter/context.hpp"

namespace vlog_linter {

struct InlineWaiver {
  std::string_view rule;  // as written, so it need not exist; empty when there is a `problem`
  std::string problem;
  TextRange range;  // of the comment, or of the `waive-start`
  std::uint32_t first_line = 0;
  std::uint32_t last_line = 0;
  bool product_prefix = true;  // `tarvex:`, not `verilog_lint:`
  bool used = false;
};

std::vector<InlineWaiver> read_waivers(const LintContext& context);

}  // namespace vlog_linter
