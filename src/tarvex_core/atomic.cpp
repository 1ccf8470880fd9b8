#include "tarvex_core/atomic.hpp"

#include <algorithm>
#include <atomic>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/os/process.hpp"

namespace tarvex_core {
namespace {

namespace os = base::os;
using base::fail;
using base::Path;
using base::Result;

constexpr int MaxAttempts = 32;

constexpr std::string_view TemporarySuffix = ".tarvex-tmp";

// The names can be guessed, which is safe because the file is created exclusively.
Path next_temporary(const Path& target) {
  static std::atomic<std::uint64_t> counter = 0;
  return target.parent()->join(
      fmt::format(".{}.{}.{}{}", *target.file_name(), os::process_id(), counter++, TemporarySuffix));
}

bool is_number(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Result<StagedWrite> StagedWrite::stage(const Path& path, std::string_view bytes) {
  return stage_with(path, [&](os::NewFile& file) { return file.write_and_close(bytes); });
}

Result<StagedWrite> StagedWrite::stage_with(const Path& path, Fill fill) {
  const Path target = os::canonical(path).value_or(path);
  const Result<os::Metadata> existing = os::metadata(target);
  // Renamed over, a FIFO or a device (through a link, /dev/zero itself) would be replaced by a plain file.
  if (existing && existing->kind != os::FileKind::File) {
    return fail(fmt::format("{} is not a regular file", target.display()));
  }
  if (existing && (existing->permissions & 0222) == 0) return fail(fmt::format("{} is read-only", target.display()));
  if (!target.file_name()) return fail("no file name to write");

  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    const Path temporary = next_temporary(target);
    // Nobody else may open it until it has the permissions of the file it replaces.
    std::optional<os::NewFile> file = TRY(os::NewFile::create(temporary, existing ? 0600 : 0666));
    if (!file) continue;
    StagedWrite staged(target, temporary);
    if (existing) file->copy_access(*existing);
    TRY(fill(*file));
    return staged;
  }
  return fail(fmt::format("no free temp file name beside {} after {} tries", target.display(), MaxAttempts));
}

StagedWrite::~StagedWrite() {
  // A temporary file that cannot be removed is left behind; the source is untouched either way.
  if (!temporary_.empty()) static_cast<void>(os::remove_file(temporary_));
}

Result<void> StagedWrite::commit() {
  TRY(os::rename(temporary_, target_));
  temporary_ = {};
  return {};
}

bool is_staged_temporary(std::string_view entry, std::string_view name) {
  // `.{name}.{process}.{counter}` before the suffix
  if (!entry.ends_with(TemporarySuffix)) return false;
  entry.remove_suffix(TemporarySuffix.size());
  if (!entry.starts_with('.') || !entry.substr(1).starts_with(name)) return false;
  entry.remove_prefix(1 + name.size());
  if (!entry.starts_with('.')) return false;
  entry.remove_prefix(1);
  const std::size_t dot = entry.find('.');
  return dot != std::string_view::npos && is_number(entry.substr(0, dot)) && is_number(entry.substr(dot + 1));
}

Result<void> write_atomic(const Path& path, std::string_view bytes) {
  return TRY(StagedWrite::stage(path, bytes)).commit();
}

Result<void> write_atomic_with(const Path& path, StagedWrite::Fill fill) {
  return TRY(StagedWrite::stage_with(path, fill)).commit();
}

Result<void> rewrite_atomic(const Path& path, std::string_view as_read, std::string_view bytes) {
  StagedWrite staged = TRY(StagedWrite::stage(path, bytes));
  if (os::read_bytes(path) != as_read) return fail("changed on disk since it was read; nothing written");
  return staged.commit();
}

}  // namespace tarvex_core
