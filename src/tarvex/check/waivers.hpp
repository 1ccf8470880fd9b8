// The waiver files of a check run: read once before linting, and told about afterwards.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "tarvex/check/report.hpp"
#include "tarvex_core/discovery.hpp"
#include "vlog_linter/waiver_file.hpp"

namespace tarvex {

// The files of `--waiver-file`, then those that the configurations name, each read once however often it is named.
// The first file that cannot be read, or the first line of one that does not parse, fails the run.
base::Result<vlog_linter::ExternalWaivers> external_waivers(std::span<const std::string> waiver_files,
                                                            std::span<const tarvex_core::SharedConfig> configs);

// One report for each waiver file with a directive that waived nothing in any of `reports`, although its rule ran.
std::vector<Report> dead_waivers(const vlog_linter::ExternalWaivers& waivers, std::span<const Report> reports,
                                 std::span<const std::string_view> rules_run);

}  // namespace tarvex
