// tarvex-mcp: the server an AI agent starts as a child process and talks to over standard input and output.
// The main thread only reads the command line, starts the server thread and waits for it; standard output
// belongs to the protocol.
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/os/process.hpp"
#include "base/os/thread.hpp"
#include "tarvex_mcp/options.hpp"
#include "tarvex_mcp/rpc/serve.hpp"

namespace {

int refuse(const std::string& message) {
  base::os::write_stderr(fmt::format("error: {}\n{}", message, tarvex_mcp::Usage));
  return 2;
}

int fail(const std::string& message) {
  base::os::write_stderr(fmt::format("tarvex-mcp: {}\n", message));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  base::Result<tarvex_mcp::Options> options = tarvex_mcp::parse_options(arguments);
  if (!options) return refuse(options.error());

  base::os::use_binary_stdio();
  // A reader that went away shows as a failed write, which the loop reports, not as a signal.
  base::os::survive_failed_writes();
  // The pool's workers analyse the project's files side by side, as the command line's do.
  base::os::reuse_freed_memory();
  base::Result<void> served;
  base::Result<base::os::Thread> thread = base::os::Thread::start("tarvex-mcp", base::os::LargeStackSize,
                                                                  [&served, options = std::move(*options)]() mutable {
                                                                    base::os::grow_thread_heap();
                                                                    served = tarvex_mcp::rpc::serve(std::move(options));
                                                                  });
  if (!thread) return fail(fmt::format("cannot start the server thread: {}", thread.error()));
  try {
    thread->join();
  } catch (const std::bad_alloc&) {
    // A request's work that runs out of memory is answered as failed; this is memory the server itself lacked.
    return fail("the server ran out of memory");
  } catch (...) {
    return fail("the server thread panicked");
  }
  if (!served) return fail(served.error());
  return 0;
}
