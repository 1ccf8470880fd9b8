#include "tarvex/console.hpp"

#include <fmt/core.h>

#include "base/os/process.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace tarvex {

void Console::print(std::string_view result) {
  constexpr std::size_t BufferSize = 1 << 16;
  if (state_ == State::Working) pending_ += result;
  if (pending_.size() >= BufferSize) flush();
}

void Console::error(std::string_view message) { note("error: ", message); }
void Console::warning(std::string_view message) { note("warning: ", message); }

void Console::summary(std::span<const std::string> parts) {
  if (!parts.empty()) note("", base::join(parts, ", "));
}

ExitCode Console::finish(ExitCode code) {
  flush();
  return state_ == State::Working || code == ExitCode::Panic ? code : ExitCode::Error;
}

void Console::flush() {
  const base::Result<void, base::os::WriteError> written = base::os::write_stdout(pending_);
  pending_.clear();
  if (written) return;
  // Who pipes into `head` has seen enough, and wants no complaint.
  state_ = written.error().reader_gone ? State::ReaderGone : State::Failed;
  error(fmt::format("writing stdout: {}", written.error().description));
}

void Console::note(std::string_view prefix, std::string_view message) {
  flush();
  // A message may quote an argument, and arguments are bytes.
  if (state_ != State::ReaderGone) base::os::write_stderr(fmt::format("{}{}\n", prefix, base::to_valid_utf8(message)));
}

std::string counted(std::size_t count, std::string_view noun) {
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

}  // namespace tarvex
