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
// A configuration's waiver file is judged only by a run that walked every directory that such a configuration
// governs, since a file that the run left out may need any directive of it: `walked` are the directories that the
// run walked, absolute.
std::vector<Report> dead_waivers(const vlog_linter::ExternalWaivers& waivers, std::span<const Report> reports,
                                 std::span<const std::string_view> rules_run, std::vector<base::Path> walked);

// The directories among the arguments, each to be walked whole.
std::vector<base::Path> walked_directories(std::span<const std::string> arguments);

}  // namespace tarvex
