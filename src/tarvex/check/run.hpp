#pragma once

#include "base/result.hpp"
#include "tarvex/args.hpp"
#include "tarvex/console.hpp"

namespace tarvex {

// `tarvex check`. It fails only before any file is linted; a file that fails is part of the report.
base::Result<ExitCode> run_check(const Options& options, Console& console);

}  // namespace tarvex
