#include "base/os/files.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/os/posix.hpp"

namespace base::os {
namespace {

using posix::last_error;
using posix::uninterrupted;

// The system would end the name at the NUL, which a filelist can hold, and so find another file.
Result<const char*> system_name(const Path& path) {
  if (path.bytes().contains('\0')) return fail(posix::describe(EINVAL));
  return path.bytes().c_str();
}

Result<void> checked(int status) {
  if (status != 0) return last_error();
  return {};
}

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::File;
  if (S_ISDIR(mode)) return FileKind::Directory;
  return S_ISLNK(mode) ? FileKind::Link : FileKind::Other;
}

Result<Metadata> read_metadata(const Path& path, int flags) {
  struct stat status{};
  TRY(checked(fstatat(AT_FDCWD, TRY(system_name(path)), &status, flags)));
  return Metadata{
      .kind = kind_of(status.st_mode),
      .size = static_cast<std::uint64_t>(status.st_size),
      .modified_ns = status.st_mtim.tv_sec * 1'000'000'000 + status.st_mtim.tv_nsec,
      .permissions = status.st_mode & 07777,
      .owner = status.st_uid,
      .group = status.st_gid,
  };
}

bool has_kind(const Path& path, FileKind kind) {
  const Result<Metadata> found = metadata(path);
  return found && found->kind == kind;
}

std::optional<Path> take_allocated(char* name) {
  if (!name) return std::nullopt;
  Path path(name);
  std::free(name);
  return path;
}

struct CloseDirectory {
  void operator()(DIR* stream) const { closedir(stream); }
};

}  // namespace

Result<Metadata> metadata(const Path& path) { return read_metadata(path, 0); }
Result<Metadata> link_metadata(const Path& path) { return read_metadata(path, AT_SYMLINK_NOFOLLOW); }

bool is_file(const Path& path) { return has_kind(path, FileKind::File); }
bool is_directory(const Path& path) { return has_kind(path, FileKind::Directory); }

std::optional<Path> canonical(const Path& path) {
  const Result<const char*> name = system_name(path);
  return name ? take_allocated(realpath(*name, nullptr)) : std::nullopt;
}

Path identity(const Path& path) {
  std::optional<Path> found = canonical(path);
  return found ? std::move(*found) : normalize_under(current_dir(), path);
}

Path current_dir() { return take_allocated(getcwd(nullptr, 0)).value_or("."); }

Path resolve(const Path& directory, const Path& path) {
  const Path joined = directory.join(path);
  Path normalized = joined.normalize();
  const auto goes_up = [](const PathComponent& component) { return component.kind == PathComponent::Kind::Parent; };
  if (std::ranges::none_of(joined.components(), goes_up)) return normalized;
  const std::optional<Path> meant = canonical(joined);
  return meant && meant != canonical(normalized) ? *meant : normalized;
}

Result<std::string> read_bytes(const Path& path) {
  const char* name = TRY(system_name(path));
  const int descriptor = uninterrupted([&] { return open(name, O_RDONLY | O_CLOEXEC); });
  if (descriptor < 0) return last_error();
  Result<std::string> bytes = posix::read_to_end(descriptor);
  close(descriptor);
  return bytes;
}

Result<std::string> read_text(const Path& path) { return posix::as_text(read_bytes(path)); }

Result<Listing> list_directory(const Path& directory) {
  const char* name = TRY(system_name(directory));
  const std::unique_ptr<DIR, CloseDirectory> stream(opendir(name));
  if (!stream) return last_error();
  Listing listing;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (!entry) break;
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") listing.names.emplace_back(entry_name);
  }
  if (errno != 0) listing.error = posix::describe(errno);
  return listing;
}

Result<void> create_directories(const Path& directory) {
  if (directory.empty() || is_directory(directory)) return {};
  if (const std::optional<Path> parent = directory.parent()) TRY(create_directories(*parent));
  Result<void> created = checked(mkdir(TRY(system_name(directory)), 0777));
  // Another process may have been faster.
  return is_directory(directory) ? Result<void>() : created;
}

Result<void> rename(const Path& from, const Path& to) {
  return checked(std::rename(TRY(system_name(from)), TRY(system_name(to))));
}

Result<void> remove_file(const Path& path) { return checked(unlink(TRY(system_name(path)))); }

Result<std::optional<NewFile>> NewFile::create(const Path& path, std::uint32_t permissions) {
  const char* name = TRY(system_name(path));
  const int handle = uninterrupted([&] { return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions); });
  if (handle >= 0) return NewFile(handle);
  if (errno == EEXIST) return std::nullopt;
  return last_error();
}

NewFile::~NewFile() {
  if (handle_ != Closed) close(handle_);
}

void NewFile::copy_access(const Metadata& model) {
  // Only root may give a file away, but anyone may hand it to a group of their own. Either clears
  // the set-id bits, so the permissions come last.
  for (const uid_t owner : {model.owner, static_cast<uid_t>(-1)}) {
    if (uninterrupted([&] { return fchown(handle_, owner, model.group); }) == 0) break;
  }
  uninterrupted([&] { return fchmod(handle_, model.permissions); });
}

Result<void> NewFile::write_and_close(std::string_view bytes) {
  TRY(posix::write_all(handle_, bytes));
  return checked(close(std::exchange(handle_, Closed)));
}

}  // namespace base::os
