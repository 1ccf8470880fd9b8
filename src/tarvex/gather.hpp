// From the command line to what there is to work on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex/args.hpp"
#include "tarvex/console.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_core/turn.hpp"
#include "vlog_formatter/style.hpp"

namespace tarvex {

// What governs one text.
struct Settings {
  tarvex_core::SharedConfig project;
  vlog_formatter::Config formatter;  // from that and the flags
};

struct Job {
  base::Path path;                    // as it was named or found, never made canonical
  std::optional<std::uint64_t> size;  // when it was found; the pool finds the others' at its start
  Settings settings;
  // Why the walk could not read the directory at `path`: the run fails for it as for a file it cannot read, since a
  // check that passed would speak for files it never saw.
  std::optional<std::string> unread;

  // The file's text, or why there is none.
  base::Result<std::string> read() const;
};

// The files of the arguments in their order, then those of the filelists. A file that is reached
// twice, under whatever names, is one job. Fails when there is none.
// Other programs' writes are waited for as `waits` says.
base::Result<std::vector<Job>> gather(const Options& options, Console& console, tarvex_core::Waits& waits);

// Standard input, and what governs it. Only a configuration that cannot be read fails the run here;
// a text that cannot be read is for the run to tell.
struct StdinInput {
  Settings settings;
  base::Result<std::string> text;

  // Why there is no text, in the words of both runs.
  std::string unread() const { return "reading stdin: " + text.error(); }
};

base::Result<StdinInput> read_stdin(const Options& options);

}  // namespace tarvex
