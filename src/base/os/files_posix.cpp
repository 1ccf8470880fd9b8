#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include "base/os/files.hpp"
#include "base/os/native.hpp"
#include "base/os/posix.hpp"

namespace base::os {

using posix::descriptor;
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

Metadata metadata_of(const struct stat& status) {
  return Metadata{
      .kind = kind_of(status.st_mode),
      .size = static_cast<std::uint64_t>(status.st_size),
      .modified_ns = status.st_mtim.tv_sec * 1'000'000'000 + status.st_mtim.tv_nsec,
      .changed_ns = status.st_ctim.tv_sec * 1'000'000'000 + status.st_ctim.tv_nsec,
      .permissions = status.st_mode & 07777,
      .owner = status.st_uid,
      .group = status.st_gid,
      .device = static_cast<std::uint64_t>(status.st_dev),
      .number = static_cast<std::uint64_t>(status.st_ino),
      .links = static_cast<std::uint64_t>(status.st_nlink),
  };
}

Result<Metadata> read_metadata(const Path& path, int flags) {
  struct stat status{};
  TRY(checked(fstatat(AT_FDCWD, TRY(system_name(path)), &status, flags)));
  return metadata_of(status);
}

std::optional<Path> take_allocated(char* name) {
  // Freed also when copying it out runs out of memory.
  const std::unique_ptr<char, decltype(&std::free)> owned(name, &std::free);
  if (!owned) return std::nullopt;
  return Path(owned.get());
}

std::optional<FileKind> kind_of_entry(const dirent& entry) {
  switch (entry.d_type) {
    case DT_UNKNOWN:
      return std::nullopt;
    case DT_REG:
      return FileKind::File;
    case DT_DIR:
      return FileKind::Directory;
    case DT_LNK:
      return FileKind::Link;
    default:
      return FileKind::Other;
  }
}

struct CloseDirectory {
  void operator()(DIR* stream) const { closedir(stream); }
};

}  // namespace

Result<Metadata> metadata(const Path& path) { return read_metadata(path, 0); }
Result<Metadata> link_metadata(const Path& path) { return read_metadata(path, AT_SYMLINK_NOFOLLOW); }

Result<std::optional<Metadata>> metadata_if_any(const Path& path) {
  struct stat status{};
  if (fstatat(AT_FDCWD, TRY(system_name(path)), &status, 0) == 0) return metadata_of(status);
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  return last_error();
}

bool may_write(const Path& path) {
  const Result<const char*> name = system_name(path);
  if (!name || faccessat(AT_FDCWD, *name, W_OK, AT_EACCESS) == 0) return true;
  return errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY;
}

std::optional<Path> canonical(const Path& path) {
  const Result<const char*> name = system_name(path);
  return name ? take_allocated(realpath(*name, nullptr)) : std::nullopt;
}

Path current_dir() { return take_allocated(getcwd(nullptr, 0)).value_or("."); }

Result<std::string> read_bytes(const Path& path) {
  const char* name = TRY(system_name(path));
  const int opened = uninterrupted([&] { return open(name, O_RDONLY | O_CLOEXEC); });
  if (opened < 0) return last_error();
  Result<std::string> bytes = posix::read_to_end(opened);
  close(opened);
  return bytes;
}

namespace {

// A descriptor open for reading from the start.
Result<int> open_regular(const Path& path) {
  const char* name = TRY(system_name(path));
  // A FIFO put in the file's place since it was looked at would hold a blocking open.
  const int opened = uninterrupted([&] { return open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (opened < 0) return last_error();
  struct stat status{};
  Result<int> file = opened;
  if (fstat(opened, &status) != 0) {
    file = last_error();
  } else if (!S_ISREG(status.st_mode)) {
    file = fail(std::string(NotARegularFile));
  }
  if (!file) close(opened);
  return file;
}

}  // namespace

Result<FileReader> native_open(const Path& path) { return FileReader(TRY(open_regular(path))); }

FileReader::~FileReader() {
  if (handle_ != ClosedHandle) close(descriptor(handle_));
}

Result<std::size_t> FileReader::read(char* room, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t count = uninterrupted([&] { return ::read(descriptor(handle_), room + filled, size - filled); });
    if (count < 0) return last_error();
    if (count == 0) break;
    filled += count;
  }
  return filled;
}

Result<std::string> native::read_regular(const Path& path) {
  const int opened = TRY(open_regular(path));
  Result<std::string> bytes = posix::read_to_end(opened);
  close(opened);
  return bytes;
}

Result<MappedFile> native_map(const Path& path) {
  const char* name = TRY(system_name(path));
  // As for `read_regular`: a FIFO put in the file's place would hold a blocking open.
  const int opened = uninterrupted([&] { return open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (opened < 0) return last_error();
  const auto map = [&]() -> Result<MappedFile> {
    struct stat status{};
    if (fstat(opened, &status) != 0) return last_error();
    if (!S_ISREG(status.st_mode)) return fail(std::string(NotARegularFile));
    if (static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::uint32_t>::max()) {
      return fail("file too large");
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) return MappedFile(nullptr, 0);
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, opened, 0);
    if (data == MAP_FAILED) return last_error();
    return MappedFile(data, size);
  };
  Result<MappedFile> mapped = map();
  // The mapping outlives the descriptor.
  close(opened);
  return mapped;
}

MappedFile::~MappedFile() {
  if (data_) munmap(const_cast<void*>(data_), size_);
}

namespace {

Result<Listing> list_looking(const Path& directory,
                             const FunctionRef<bool(std::string_view, std::optional<FileKind>)>* pick) {
  const char* name = TRY(system_name(directory));
  const std::unique_ptr<DIR, CloseDirectory> stream(opendir(name));
  if (!stream) return last_error();
  Listing listing;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(stream.get());
    if (!entry) break;
    const std::string_view entry_name = entry->d_name;
    if (entry_name == "." || entry_name == "..") continue;
    listing.names.emplace_back(entry_name);
    listing.kinds.push_back(kind_of_entry(*entry));
    if (!pick) continue;
    listing.looked_at.resize(listing.names.size());
    if (!(*pick)(entry_name, listing.kinds.back())) continue;
    // A failed look leaves the entry to a look by path, which tells why.
    struct stat status{};
    if (fstatat(dirfd(stream.get()), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
      listing.looked_at.back() = metadata_of(status);
    }
  }
  if (errno != 0) listing.error = posix::describe(errno);
  return listing;
}

}  // namespace

Result<Listing> list_directory(const Path& directory) { return list_looking(directory, nullptr); }

Result<Listing> list_directory(const Path& directory,
                               FunctionRef<bool(std::string_view name, std::optional<FileKind> kind)> pick) {
  return list_looking(directory, &pick);
}

Result<void> native::make_directory(const Path& directory) { return checked(mkdir(TRY(system_name(directory)), 0777)); }

Result<void> rename(const Path& from, const Path& to) {
  return checked(std::rename(TRY(system_name(from)), TRY(system_name(to))));
}

Result<void> remove_file(const Path& path) { return checked(unlink(TRY(system_name(path)))); }

Result<Exchange> exchange(const Path& from, const Path& to) {
#if defined(__linux__) && defined(SYS_renameat2)
  constexpr unsigned RenameExchange = 1U << 1;  // RENAME_EXCHANGE, which older C libraries do not name
  const char* from_name = TRY(system_name(from));
  const char* to_name = TRY(system_name(to));
  // Through the system call itself, which a C library older than it has no wrapper for.
  if (syscall(SYS_renameat2, AT_FDCWD, from_name, AT_FDCWD, to_name, RenameExchange) == 0) return Exchange::Done;
  // A file system that cannot exchange, or a kernel without the call, refuses before it changes anything.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == ENOTSUP) return Exchange::Unsupported;
  return last_error();
#else
  static_cast<void>(from);
  static_cast<void>(to);
  return Exchange::Unsupported;
#endif
}

Result<void> sync(const Path& path) {
  const char* name = TRY(system_name(path));
  const int opened = uninterrupted([&] { return open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (opened < 0) return last_error();
  const Result<void> synced = checked(uninterrupted([&] { return fsync(opened); }));
  close(opened);
  return synced;
}

Result<std::optional<NewFile>> NewFile::create(const Path& path, std::uint32_t permissions) {
  const char* name = TRY(system_name(path));
  const int handle = uninterrupted([&] { return open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions); });
  if (handle >= 0) return NewFile(handle);
  if (errno == EEXIST) return std::nullopt;
  return last_error();
}

NewFile::~NewFile() {
  if (handle_ != ClosedHandle) close(descriptor(handle_));
}

bool NewFile::copy_access(const Metadata& model) {
  const int handle = descriptor(handle_);
  // Only root may give a file away, but anyone may hand it to a group of their own. Either clears
  // the set-id bits, so the permissions come last.
  for (const uid_t owner : {model.owner, static_cast<uid_t>(-1)}) {
    if (uninterrupted([&] { return fchown(handle, owner, model.group); }) == 0) break;
  }
  uninterrupted([&] { return fchmod(handle, model.permissions); });
  // What the file has, not what the calls said: where the file system fixes owners and modes, as FAT does, a new
  // file has those of the old one although neither call took.
  struct stat made{};
  return fstat(handle, &made) == 0 && made.st_uid == model.owner && made.st_gid == model.group &&
         (made.st_mode & 07777) == model.permissions;
}

namespace {

#if defined(__linux__)
constexpr const char* AccessList = "system.posix_acl_access";

// A list of attribute names or an attribute's value, read as the calls for them give it: its size, then its bytes,
// again where it grew in between. None on a failure, which `errno` then tells.
template <class Call>
std::optional<std::string> read_sized(const Call& call) {
  while (true) {
    const ssize_t size = call(nullptr, 0);
    if (size <= 0) return size == 0 ? std::optional<std::string>("") : std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t read = call(bytes.data(), bytes.size());
    if (read >= 0) return bytes.substr(0, static_cast<std::size_t>(read));
    if (errno != ERANGE) return std::nullopt;
  }
}

Result<void> failed_on(const std::string& attribute) { return fail(attribute + ": " + posix::describe(errno)); }
#endif

}  // namespace

Result<void> NewFile::copy_attributes(const Path& model) {
#if defined(__linux__)
  const char* name = TRY(system_name(model));
  const int handle = descriptor(handle_);
  const std::optional<std::string> names =
      read_sized([&](char* buffer, std::size_t size) { return listxattr(name, buffer, size); });
  // A file system without attributes has none to keep.
  if (!names) return errno == ENOTSUP ? Result<void>() : failed_on("their list");
  bool has_access_list = false;
  for (std::size_t start = 0; start < names->size();) {
    const std::size_t end = std::min(names->find('\0', start), names->size());
    const std::string attribute = names->substr(start, end - start);
    start = end + 1;
    has_access_list = has_access_list || attribute == AccessList;
    const std::optional<std::string> value =
        read_sized([&](char* buffer, std::size_t size) { return getxattr(name, attribute.c_str(), buffer, size); });
    if (!value && errno == ENODATA) continue;  // removed since the list was read
    if (!value) return failed_on(attribute);
    // What the new file was given already, as the security label the system puts on every file, stays as it is:
    // setting it again may need a right that keeping it does not.
    const std::optional<std::string> given =
        read_sized([&](char* buffer, std::size_t size) { return fgetxattr(handle, attribute.c_str(), buffer, size); });
    if (given == value) continue;
    if (fsetxattr(handle, attribute.c_str(), value->data(), value->size(), 0) != 0) return failed_on(attribute);
  }
  if (!has_access_list && fremovexattr(handle, AccessList) != 0 && errno != ENODATA && errno != ENOTSUP) {
    return failed_on(AccessList);
  }
#else
  static_cast<void>(model);
#endif
  return {};
}

Result<void> NewFile::write(std::string_view bytes) { return posix::write_all(descriptor(handle_), bytes); }

Result<void> NewFile::write_and_close(std::string_view bytes) {
  TRY(posix::write_all(descriptor(handle_), bytes));
  return checked(close(descriptor(std::exchange(handle_, ClosedHandle))));
}

}  // namespace base::os
