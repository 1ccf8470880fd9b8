#include <limits>
#include <memory>

#include <windows.h>

#include "base/os/files.hpp"
#include "base/os/native.hpp"
#include "base/os/windows.hpp"

namespace base::os {
namespace {

using windows::handle_of;
using windows::last_error;
using windows::system_name;

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct CloseHandle_ {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, CloseHandle_>;

Result<void> checked(BOOL succeeded) {
  if (!succeeded) return last_error();
  return {};
}

// Opened only to be asked about, so that a directory opens too; `flags` may add FILE_FLAG_OPEN_REPARSE_POINT.
Result<OwnedHandle> open_for_reading_attributes(const Path& path, DWORD flags) {
  const std::wstring name = TRY(system_name(path));
  HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  return OwnedHandle(handle);
}

// From 100 ns steps since 1601 to nanoseconds since 1970.
std::int64_t unix_nanoseconds(FILETIME time) {
  constexpr std::int64_t StepsFrom1601To1970 = 116'444'736'000'000'000;
  const std::int64_t steps = (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return (steps - StepsFrom1601To1970) * 100;
}

Result<Metadata> read_metadata(const Path& path, DWORD flags) {
  const OwnedHandle handle = TRY(open_for_reading_attributes(path, flags));
  BY_HANDLE_FILE_INFORMATION information{};
  TRY(checked(GetFileInformationByHandle(handle.get(), &information)));
  const DWORD attributes = information.dwFileAttributes;
  FileKind kind = FileKind::File;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT && flags & FILE_FLAG_OPEN_REPARSE_POINT) {
    kind = FileKind::Link;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    kind = FileKind::Directory;
  } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
    kind = FileKind::Other;
  }
  // Windows has no owner bits in this sense: a read-only file is read by all, any other also written.
  const bool read_only = attributes & FILE_ATTRIBUTE_READONLY;
  const std::uint32_t permissions = kind == FileKind::Directory ? 0755 : read_only ? 0444 : 0644;
  return Metadata{
      .kind = kind,
      .size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
      .modified_ns = unix_nanoseconds(information.ftLastWriteTime),
      .changed_ns = unix_nanoseconds(information.ftLastWriteTime),
      .permissions = permissions,
      .owner = 0,
      .group = 0,
      .device = information.dwVolumeSerialNumber,
      .number = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow,
      .links = information.nNumberOfLinks,
  };
}

// The name the system gives an open file, without the verbatim prefix it adds.
std::optional<Path> final_name(HANDLE handle) {
  const DWORD length = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0) return std::nullopt;
  std::wstring name(length, L'\0');
  name.resize(GetFinalPathNameByHandleW(handle, name.data(), length, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS));
  if (name.starts_with(L"\\\\?\\UNC\\")) {
    name = L"\\\\" + name.substr(8);
  } else if (name.starts_with(L"\\\\?\\")) {
    name = name.substr(4);
  }
  return Path(windows::narrow(name), Flavor::Windows);
}

}  // namespace

Result<Metadata> metadata(const Path& path) { return read_metadata(path, 0); }
Result<Metadata> link_metadata(const Path& path) { return read_metadata(path, FILE_FLAG_OPEN_REPARSE_POINT); }

Result<std::optional<Metadata>> metadata_if_any(const Path& path) {
  Result<Metadata> found = read_metadata(path, 0);
  if (found) return *found;
  // `last_error` keeps the code for the caller.
  if (const DWORD error = GetLastError(); error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return std::nullopt;
  }
  return fail(std::move(found).error());
}

bool may_write(const Path& path) {
  const Result<Metadata> found = metadata(path);
  return !found || (found->permissions & 0200) != 0;
}

std::optional<Path> canonical(const Path& path) {
  const Result<OwnedHandle> handle = open_for_reading_attributes(path, 0);
  if (!handle) return std::nullopt;
  return final_name(handle->get());
}

Path current_dir() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return Path(".", Flavor::Windows);
  std::wstring name(length, L'\0');
  name.resize(GetCurrentDirectoryW(length, name.data()));
  return Path(windows::narrow(name), Flavor::Windows);
}

Result<std::string> read_bytes(const Path& path) {
  const std::wstring name = TRY(system_name(path));
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  const OwnedHandle owned(handle);
  return windows::read_to_end(handle, true);
}

namespace {

// Opened for reading from the start; a pipe or a console that took the file's place since it was looked at is not
// read.
Result<OwnedHandle> open_regular(const Path& path) {
  const std::wstring name = TRY(system_name(path));
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  OwnedHandle owned(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) return fail(std::string(NotARegularFile));
  return owned;
}

}  // namespace

Result<FileReader> native_open(const Path& path) {
  OwnedHandle owned = TRY(open_regular(path));
  return FileReader(reinterpret_cast<NativeHandle>(owned.release()));
}

FileReader::~FileReader() {
  if (handle_ != ClosedHandle) CloseHandle(handle_of(handle_));
}

Result<std::size_t> FileReader::read(char* room, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size - filled, 1u << 30));
    DWORD count = 0;
    if (!::ReadFile(handle_of(handle_), room + filled, wanted, &count, nullptr)) return last_error();
    if (count == 0) break;
    filled += count;
  }
  return filled;
}

Result<std::string> native::read_regular(const Path& path) {
  const OwnedHandle owned = TRY(open_regular(path));
  return windows::read_to_end(owned.get(), true);
}

Result<MappedFile> native_map(const Path& path) {
  constexpr std::uint64_t MaxSize = std::numeric_limits<std::uint32_t>::max();
  const std::wstring name = TRY(system_name(path));
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  const OwnedHandle owned(handle);
  // As for `read_regular`: a pipe or a console in the file's place is not read.
  if (GetFileType(handle) != FILE_TYPE_DISK) return fail(std::string(NotARegularFile));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle, &size)) return last_error();
  if (static_cast<std::uint64_t>(size.QuadPart) > MaxSize) return fail("file too large");
  if (size.QuadPart == 0) return MappedFile(nullptr, 0);
  HANDLE mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return last_error();
  // The view keeps the mapping for itself.
  const OwnedHandle owned_mapping(mapping);
  const void* data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!data) return last_error();
  return MappedFile(data, static_cast<std::size_t>(size.QuadPart));
}

MappedFile::~MappedFile() {
  if (data_) UnmapViewOfFile(data_);
}

Result<Listing> list_directory(const Path& directory) {
  std::wstring pattern = TRY(system_name(directory));
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return last_error();
  Listing listing;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    listing.names.push_back(windows::narrow(name));
    listing.kinds.emplace_back();
  } while (FindNextFileW(search, &entry));
  if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) listing.error = windows::describe(error);
  FindClose(search);
  return listing;
}

// The listing tells no kinds here, so every entry is looked at by its path anyway.
Result<Listing> list_directory(const Path& directory,
                               FunctionRef<bool(std::string_view name, std::optional<FileKind> kind)>) {
  return list_directory(directory);
}

Result<void> native::make_directory(const Path& directory) {
  return checked(CreateDirectoryW(TRY(system_name(directory)).c_str(), nullptr));
}

Result<void> rename(const Path& from, const Path& to) {
  const std::wstring old_name = TRY(system_name(from));
  const std::wstring new_name = TRY(system_name(to));
  return checked(MoveFileExW(old_name.c_str(), new_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

Result<void> remove_file(const Path& path) { return checked(DeleteFileW(TRY(system_name(path)).c_str())); }

// The system replaces a file keeping the one replaced under a third name, which then takes the place of `from`.
Result<Exchange> exchange(const Path& from, const Path& to) {
  const std::wstring from_name = TRY(system_name(from));
  const std::wstring to_name = TRY(system_name(to));
  const std::wstring kept = from_name + L".old";
  if (!ReplaceFileW(to_name.c_str(), from_name.c_str(), kept.c_str(),
                    REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)) {
    const DWORD error = GetLastError();
    // The file replaced was moved aside but its replacement did not follow: it gets its name back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(kept.c_str(), to_name.c_str(), MOVEFILE_WRITE_THROUGH);
    return fail(windows::describe(error));
  }
  TRY(checked(MoveFileExW(kept.c_str(), from_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)));
  return Exchange::Done;
}

// NTFS keeps the names of a directory in its own log, and the moves here are written through, so only a file's bytes
// need bringing to the disk.
Result<void> sync(const Path& path) {
  if (is_directory(path)) return {};
  const std::wstring name = TRY(system_name(path));
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error();
  const OwnedHandle owned(handle);
  return checked(FlushFileBuffers(handle));
}

Result<std::optional<NewFile>> NewFile::create(const Path& path, std::uint32_t permissions) {
  const std::wstring name = TRY(system_name(path));
  const DWORD attributes = permissions & 0200 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
  if (handle != INVALID_HANDLE_VALUE) return NewFile(windows::native(handle));
  if (const DWORD error = GetLastError(); error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    return std::nullopt;
  }
  return last_error();
}

NewFile::~NewFile() {
  if (handle_ != ClosedHandle) CloseHandle(handle_of(handle_));
}

// A new file takes the access rules of its directory, which is what Windows users expect of a rewritten file.
bool NewFile::copy_access(const Metadata&) { return true; }

// Nor does it carry a file's alternate streams over: a rewritten source has only its text.
Result<void> NewFile::copy_attributes(const Path&) { return {}; }

Result<void> NewFile::write(std::string_view bytes) { return windows::write_all(handle_of(handle_), bytes); }

Result<void> NewFile::write_and_close(std::string_view bytes) {
  const Result<void> written = windows::write_all(handle_of(handle_), bytes);
  const BOOL closed = CloseHandle(handle_of(std::exchange(handle_, ClosedHandle)));
  TRY(written);
  return checked(closed);
}

}  // namespace base::os
