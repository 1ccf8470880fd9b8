#include "vlog_linter/parse_errors.hpp"

namespace vlog_linter {

std::vector<const vlog_parser::ParseDiagnostic*> reported_parse_errors(
    std::span<const vlog_parser::ParseDiagnostic> diagnostics) {
  std::vector<const vlog_parser::ParseDiagnostic*> reported;
  for (const vlog_parser::ParseDiagnostic& diagnostic : diagnostics) {
    if (diagnostic.onset == vlog_parser::Onset::Fresh) reported.push_back(&diagnostic);
  }
  return reported;
}

}  // namespace vlog_linter
