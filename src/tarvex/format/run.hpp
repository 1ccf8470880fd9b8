#pragma once

#include "base/result.hpp"
#include "tarvex/args.hpp"
#include "tarvex/console.hpp"

namespace tarvex {

// `tarvex format`. It fails only before any file is touched; a file that fails is part of the report.
base::Result<ExitCode> run_format(const Options& options, Console& console);

}  // namespace tarvex
