// tarvex-server [--verbose] [--stdio]: the language server, which an editor starts and talks to over standard
// input and output.
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "tarvex_server/server/handshake.hpp"
#include "tarvex_server/server/stdio.hpp"
#include "tarvex_server/server/thread.hpp"

namespace {

using namespace tarvex_server::server;

// The error as the exit status 1 reports it: a plain message in double quotes.
int fail_with(const std::string& error) {
  base::os::write_stderr(fmt::format("Error: {:?}\n", error));
  return 1;
}

int serve(bool verbose, StdioLayer& layer) {
  Connection connection = layer.connection();
  base::Result<Handover> handover = handshake(connection, verbose);
  if (!handover) return fail_with(handover.error());
  const base::Result<void> served = run_server_thread(std::move(connection), std::move(*handover));
  const base::Result<void> finished = layer.finish();
  if (!served) return fail_with(served.error());
  if (!finished) return fail_with(finished.error());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--stdio") continue;
    if (argument == "--verbose") {
      verbose = true;
      continue;
    }
    base::os::write_stderr(
        fmt::format("error: unknown option: {}\nusage: tarvex-server [--verbose] [--stdio]\n", argument));
    return 2;
  }
  // The reader thread may still wait on input; ending the process here leaves it behind cleanly.
  StdioLayer layer;
  std::_Exit(serve(verbose, layer));
}
