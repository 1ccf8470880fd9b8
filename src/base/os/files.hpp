// Files and directories. An error is the system's own description, such as "No such file or directory".
// The empty path means the current directory only as the parent of a name, never by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/os/handle.hpp"
#include "base/path.hpp"
#include "base/result.hpp"

namespace base::os {

enum class FileKind { File, Directory, Link, Other };

struct Metadata {
  FileKind kind;
  std::uint64_t size;
  std::int64_t modified_ns;  // since the epoch
  // When the file or its status last changed (`st_ctime`), since the epoch: a write, a rename, a new mode or a
  // modification time set back all move it, and no program can set it itself. Windows keeps none; there it is the
  // modification time.
  std::int64_t changed_ns;
  std::uint32_t permissions;  // as in 0644
  std::uint32_t owner;
  std::uint32_t group;
  // Which file it is: another file put in its place has another pair, though it may have the same size and time.
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  // How many names the file has: a file put in the place of one of them would part it from the others.
  std::uint64_t links = 1;
};

// Of what the path leads to.
Result<Metadata> metadata(const Path& path);
// Of the entry itself, also when it is a symbolic link.
Result<Metadata> link_metadata(const Path& path);
// The same as `metadata`, none when nothing is there (the name, or a directory on its way, is missing): any other
// failure, such as a disk that cannot be read, is the system's error.
Result<std::optional<Metadata>> metadata_if_any(const Path& path);

bool is_file(const Path& path);
bool is_directory(const Path& path);

// Whether this process may write the file, as the system judges an open for writing: by its permissions, its access
// list and the rights of an administrator; on Windows, by its read-only attribute. A failure to tell, as when it is
// gone, is no refusal: the write then fails by itself.
bool may_write(const Path& path);

// The absolute path with every link resolved; none when nothing is there.
std::optional<Path> canonical(const Path& path);
// The same for all spellings of one file: its canonical path, or else its normalised absolute one.
Path identity(const Path& path);
// `.` when it cannot be read.
Path current_dir();
// What `path` means when it is written in a file of `directory`. It is normalised, unless that
// would make a `..` after a symbolic link lead to another file than the system would open.
Path resolve(const Path& directory, const Path& path);

// Offsets have 32 bits, so both refuse a file of 4 GiB or more.
Result<std::string> read_bytes(const Path& path);
// Fails with "not UTF-8 text" unless the bytes are.
Result<std::string> read_text(const Path& path);

// The same as `read_bytes` for a file the programs keep for themselves, which only a regular file can be: a FIFO in
// its place would hold the open until someone writes to it, and a device such as /dev/zero never ends. Anything but a
// regular file, be it behind a link, fails with `NotARegularFile` and is never opened for reading.
inline constexpr std::string_view NotARegularFile = "not a regular file";
Result<std::string> read_regular_bytes(const Path& path);

// A regular file's bytes, mapped read-only: what `read_regular_bytes` reads, refused alike, without a copy in the heap
// and with pages that come from the system's cache of the file as they are first looked at. Only for a file that is
// replaced whole, never changed in place, while it is mapped: one cut short beneath the mapping would fault the reader.
class MappedFile {
 public:
  static Result<MappedFile> open(const Path& path);

  MappedFile(MappedFile&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  MappedFile& operator=(MappedFile&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~MappedFile();

  std::string_view bytes() const { return {static_cast<const char*>(data_), size_}; }

 private:
  MappedFile(const void* data, std::size_t size) : data_(data), size_(size) {}
  friend Result<MappedFile> native_map(const Path& path);

  const void* data_ = nullptr;  // none for an empty file
  std::size_t size_ = 0;
};

// A regular file open for reading from its start, refused as `read_regular_bytes` refuses anything else: for a reader
// that keeps little of a large file, and so reads it a piece at a time instead of whole.
class FileReader {
 public:
  static Result<FileReader> open_regular(const Path& path);

  FileReader(FileReader&& other) noexcept : handle_(std::exchange(other.handle_, ClosedHandle)) {}
  FileReader& operator=(FileReader&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~FileReader();

  // Reads the next bytes into `room` until it is full or the file ends: fewer than `size` only at the end.
  Result<std::size_t> read(char* room, std::size_t size);

 private:
  explicit FileReader(NativeHandle handle) : handle_(handle) {}
  friend Result<FileReader> native_open(const Path& path);

  NativeHandle handle_;
};

struct Listing {
  std::vector<std::string> names;  // in no order, without `.` and `..`
  // Of each name, the kind of the entry itself (a link is a `Link`) where the system tells it with the names, which
  // spares a look at each entry; none where it does not.
  std::vector<std::optional<FileKind>> kinds;
  // Of each name the caller picked, the entry's own metadata (of a link, the link's) where it could be read while the
  // directory was open; none for the others. Empty when the caller picks none, and where listings tell no kinds.
  std::vector<std::optional<Metadata>> looked_at;
  std::optional<std::string> error;  // why the listing stopped early
};

Result<Listing> list_directory(const Path& directory);
// The same, looking at each entry that `pick` chooses by its name and listed kind. A look from the open directory
// costs less than one by the entry's whole path, which the system walks again from the start.
Result<Listing> list_directory(const Path& directory,
                               FunctionRef<bool(std::string_view name, std::optional<FileKind> kind)> pick);

// With its missing parents. It is no error when it exists.
Result<void> create_directories(const Path& directory);
// Replaces `to` in one step.
Result<void> rename(const Path& from, const Path& to);
Result<void> remove_file(const Path& path);

enum class Exchange { Done, Unsupported };
// Puts the file at `from` in the place of `to`, and the one that stood at `to` at `from`: `to` names one of the two
// at every moment, and the file replaced is still there to be looked at. `Unsupported`, with nothing done, where
// the file system cannot (a network or FUSE one, Linux before 3.15, a system other than Linux and Windows). On
// Windows `from` is a moment without its file, so it must be a name of the caller's own.
Result<Exchange> exchange(const Path& from, const Path& to);

// Brings a file's bytes, or the names in a directory, to the disk, so that a power cut afterwards keeps them.
Result<void> sync(const Path& path);

// A file that did not exist before, open for writing.
class NewFile {
 public:
  // None when the name is taken, be it by a link.
  static Result<std::optional<NewFile>> create(const Path& path, std::uint32_t permissions);

  NewFile(NewFile&& other) noexcept : handle_(std::exchange(other.handle_, ClosedHandle)) {}
  ~NewFile();

  // Takes over owner, group and permissions, as far as this process may give them. Whether it now has all three of
  // the model: a group the process does not belong to cannot be given, and a file of the folder's group in its place
  // would take the rights of one group's members and give them to another's.
  bool copy_access(const Metadata& model);
  // Gives it every extended attribute of the file at `model` that this process can read, its access list
  // (`system.posix_acl_access`) among them, and takes away an access list that a directory's default gave it where
  // the model has none, so that no user and no group gains a permission. The error names the attribute that could
  // not be kept, and why. Before `copy_access`, which sets the permissions last. Nothing on Windows.
  Result<void> copy_attributes(const Path& model);
  // A full disk may show only when the file is closed, so both are one step.
  Result<void> write_and_close(std::string_view bytes);
  // For content written piece by piece; the last piece goes through `write_and_close`.
  Result<void> write(std::string_view bytes);

 private:
  explicit NewFile(NativeHandle handle) : handle_(handle) {}

  NativeHandle handle_;
};

}  // namespace base::os
