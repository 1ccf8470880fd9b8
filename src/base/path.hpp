// Paths as lists of components. Nothing here touches the disk; base/os/files.hpp does.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Whose syntax a path is written in. Both can be used on any host.
enum class Flavor { Posix, Windows };

#ifdef _WIN32
inline constexpr Flavor HostFlavor = Flavor::Windows;
#else
inline constexpr Flavor HostFlavor = Flavor::Posix;
#endif

struct PathComponent {
  // In the order in which they sort. A prefix is `C:`, `\\host\share`, `\\?\C:` or `\\?\UNC\host\share`.
  enum class Kind { Prefix, Root, Current, Parent, Name };

  Kind kind;
  std::string_view text;  // a view into the path
};

// A byte string that keeps the spelling it was given, but is compared component by component:
// `a//b/` equals `a/./b`, `./a` does not equal `a`, and `a/b.sv` sorts before `a.sv`.
class Path {
 public:
  Path() = default;
  Path(std::string bytes, Flavor flavor = HostFlavor) : bytes_(std::move(bytes)), flavor_(flavor) {}
  Path(const char* bytes, Flavor flavor = HostFlavor) : Path(std::string(bytes), flavor) {}
  Path(std::string_view bytes, Flavor flavor = HostFlavor) : Path(std::string(bytes), flavor) {}

  const std::string& bytes() const { return bytes_; }
  // For messages: valid UTF-8, with U+FFFD for what was not.
  std::string display() const;
  Flavor flavor() const { return flavor_; }
  bool empty() const { return bytes_.empty(); }
  bool is_absolute() const;

  // Without empty pieces, and without `.` unless it comes first.
  std::vector<PathComponent> components() const;
  // The last component, when it is a name.
  std::optional<std::string_view> file_name() const;
  // What follows the last dot of the file name; `.gitignore` has none.
  std::optional<std::string_view> extension() const;
  // None for the empty path and a bare root or prefix. The parent of `a.sv` is the empty path.
  std::optional<Path> parent() const;
  // The path itself when the system can name it, else the deepest of its parents that it can: nothing longer can
  // be on the disk. None when not even its prefix and root fit.
  std::optional<Path> nameable() const;

  bool starts_with(const Path& start) const { return strip_prefix(start).has_value(); }
  // What is left after the components of `start`; none when the path does not start with them.
  std::optional<Path> strip_prefix(const Path& start) const;

  // `tail` as seen from this directory. Nothing is tidied: `.` and `a.sv` give `./a.sv`.
  Path join(const Path& tail) const;
  // Without `.`, and with each `..` taken off against the name before it, whatever is on the disk.
  Path normalize() const;

  std::weak_ordering operator<=>(const Path& other) const;
  bool operator==(const Path& other) const { return std::is_eq(*this <=> other); }
  std::size_t hash() const;

 private:
  // From byte `offset` of both, where their components before it are alike.
  std::weak_ordering compare_from(const Path& other, std::size_t offset) const;

  std::string bytes_;
  Flavor flavor_ = HostFlavor;
};

// How long a path the system of that flavor takes, counting the NUL that ends the name: 4,096 bytes on Linux
// (`PATH_MAX`), 32,767 UTF-16 units on Windows with its long-path prefix.
struct PathLimit {
  std::size_t size;
  std::string_view unit;  // "bytes" or "UTF-16 units"
};
PathLimit system_path_limit(Flavor flavor = HostFlavor);
// Whether a path this long fits that limit; the system refuses a longer one without looking at the disk.
bool fits_system(std::string_view bytes, Flavor flavor = HostFlavor);
// Why a path that does not fit is refused, with the text it was given as: "`…` is too long for a path; the system
// takes fewer than 4096 bytes."
std::string too_long_for_a_path(std::string_view text, Flavor flavor = HostFlavor);

inline Path normalize_under(const Path& directory, const Path& path) { return directory.join(path).normalize(); }

}  // namespace base

template <>
struct std::hash<base::Path> {
  std::size_t operator()(const base::Path& path) const { return path.hash(); }
};
