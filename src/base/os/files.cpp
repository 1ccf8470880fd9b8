// What is the same on every host, on top of the system's own calls in files_posix.cpp and files_windows.cpp.
#include "base/os/files.hpp"

#include <algorithm>

#include "base/os/native.hpp"

namespace base::os {
namespace {

bool has_kind(const Path& path, FileKind kind) {
  const Result<Metadata> found = metadata(path);
  return found && found->kind == kind;
}

}  // namespace

bool is_file(const Path& path) { return has_kind(path, FileKind::File); }
bool is_directory(const Path& path) { return has_kind(path, FileKind::Directory); }

Path identity(const Path& path) {
  std::optional<Path> found = canonical(path);
  return found ? std::move(*found) : normalize_under(current_dir(), path);
}

Path resolve(const Path& directory, const Path& path) {
  const Path joined = directory.join(path);
  Path normalized = joined.normalize();
  const auto goes_up = [](const PathComponent& component) { return component.kind == PathComponent::Kind::Parent; };
  if (std::ranges::none_of(joined.components(), goes_up)) return normalized;
  const std::optional<Path> meant = canonical(joined);
  return meant && meant != canonical(normalized) ? *meant : normalized;
}

Result<std::string> read_text(const Path& path) { return native::as_text(read_bytes(path)); }

Result<std::string> read_regular_bytes(const Path& path) {
  const Metadata found = TRY(metadata(path));
  if (found.kind != FileKind::File) return fail(std::string(NotARegularFile));
  return native::read_regular(path);
}

Result<FileReader> FileReader::open_regular(const Path& path) {
  const Metadata found = TRY(metadata(path));
  if (found.kind != FileKind::File) return fail(std::string(NotARegularFile));
  return native_open(path);
}

Result<MappedFile> MappedFile::open(const Path& path) {
  const Metadata found = TRY(metadata(path));
  if (found.kind != FileKind::File) return fail(std::string(NotARegularFile));
  return native_map(path);
}

Result<void> create_directories(const Path& directory) {
  if (directory.empty() || is_directory(directory)) return {};
  if (const std::optional<Path> parent = directory.parent()) TRY(create_directories(*parent));
  Result<void> created = native::make_directory(directory);
  // Another process may have been faster.
  return is_directory(directory) ? Result<void>() : created;
}

}  // namespace base::os
