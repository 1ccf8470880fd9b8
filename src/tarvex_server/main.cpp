// tarvex-server [--verbose] [--stdio]: the language server, which an editor starts and talks to over standard
// input and output.
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "tarvex_server/protocol/connection.hpp"
#include "tarvex_server/server/handshake.hpp"
#include "tarvex_server/server/thread.hpp"

namespace {

using namespace tarvex_server;

// The error as the exit status 1 reports it: a plain message in double quotes.
int fail_with(const std::string& error) {
  base::os::write_stderr(fmt::format("Error: {:?}\n", error));
  return 1;
}

int serve(bool verbose) {
  auto started = protocol::start_stdio_connection();
  if (!started) return fail_with(started.error());
  std::optional<protocol::Connection> connection(std::move(started->first));
  base::Result<server::Handover> handover = server::handshake(*connection, verbose);
  base::Result<void> served =
      handover ? server::run_server_thread(server::Connection::of(std::move(*connection)), std::move(*handover))
               : base::Result<void>(base::fail(handover.error()));
  // With the server's ends gone, the writer writes what it was given and ends.
  connection.reset();
  const protocol::IoOutcome outcome = started->second.join();
  if (!served) return fail_with(served.error());
  if (outcome.read_error) return fail_with(*outcome.read_error);
  if (outcome.write_error) return fail_with(*outcome.write_error);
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
  // The pool's workers analyse a scan's files side by side, as the command line's do.
  base::os::reuse_freed_memory();
  // The reader thread may still wait on input that never comes; ending the process leaves it behind.
  int status = 1;
  try {
    status = serve(verbose);
  } catch (const std::bad_alloc&) {
    // What the server thread and the message threads lack they report; this is memory that the start lacked.
    status = fail_with("out of memory");
  }
  std::_Exit(status);
}
