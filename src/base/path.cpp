#include "base/path.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/bytes.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace base {
namespace {

using Kind = PathComponent::Kind;

bool is_separator(char c, Flavor flavor) { return c == '/' || (c == '\\' && flavor == Flavor::Windows); }
std::string_view written_separator(Flavor flavor) { return flavor == Flavor::Windows ? "\\" : "/"; }
bool is_drive(std::string_view text) { return text.size() == 2 && is_letter(text[0]) && text[1] == ':'; }

std::size_t piece_end(std::string_view bytes, std::size_t start, Flavor flavor) {
  while (start < bytes.size() && !is_separator(bytes[start], flavor)) ++start;
  return start;
}

std::string_view prefix_of(const Path& path) {
  constexpr Flavor Windows = Flavor::Windows;
  const std::string_view bytes = path.bytes();
  if (path.flavor() != Windows || bytes.size() < 2) return {};
  if (is_drive(bytes.substr(0, 2))) return bytes.substr(0, 2);
  if (!is_separator(bytes[0], Windows) || !is_separator(bytes[1], Windows)) return {};

  std::size_t end = 1;
  const auto take_piece = [&] {
    const std::size_t start = std::min(end + 1, bytes.size());
    end = piece_end(bytes, start, Windows);
    return bytes.substr(start, end - start);
  };
  const std::string_view host = take_piece();
  const std::string_view share = take_piece();
  if (host.empty() || share.empty()) return {};
  if (host == "?" && share == "UNC") {
    take_piece();
    take_piece();
  }
  return bytes.substr(0, end);
}

bool has_root(const Path& path) {
  const std::string_view prefix = prefix_of(path);
  if (!prefix.empty() && !is_drive(prefix)) return true;
  return prefix.size() < path.bytes().size() && is_separator(path.bytes()[prefix.size()], path.flavor());
}

// Hands out the components of a path without allocating, since sorting a project compares a great many.
class ComponentReader {
 public:
  explicit ComponentReader(const Path& path)
      : bytes_(path.bytes()), flavor_(path.flavor()), prefix_(prefix_of(path)), root_pending_(has_root(path)) {}
  // The components that start at `offset`, which is just after a separator that follows the prefix.
  ComponentReader(const Path& path, std::size_t offset)
      : bytes_(path.bytes()), flavor_(path.flavor()), root_pending_(false), offset_(offset) {}

  std::optional<PathComponent> next() {
    if (offset_ < prefix_.size()) return take(Kind::Prefix, prefix_.size());
    if (std::exchange(root_pending_, false)) return take(Kind::Root, std::min(offset_ + 1, bytes_.size()));
    while (offset_ < bytes_.size()) {
      const std::size_t end = piece_end(bytes_, offset_, flavor_);
      const std::string_view piece = bytes_.substr(offset_, end - offset_);
      if (piece == "." && offset_ == 0) return take(Kind::Current, end);
      if (piece == "..") return take(Kind::Parent, end);
      if (!piece.empty() && piece != ".") return take(Kind::Name, end);
      offset_ = end + 1;
    }
    return std::nullopt;
  }

 private:
  PathComponent take(Kind kind, std::size_t end) {
    const std::size_t start = std::exchange(offset_, end);
    return {kind, bytes_.substr(start, end - start)};
  }

  std::string_view bytes_;
  Flavor flavor_;
  std::string_view prefix_;
  bool root_pending_;
  std::size_t offset_ = 0;
};

// The last component other than a root among the first `end` bytes of a POSIX path, found from the end: empty
// pieces and `.` are none, but a first `.` is.
std::optional<std::string_view> last_posix_piece(std::string_view bytes, std::size_t end) {
  while (true) {
    while (end > 0 && bytes[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;
    const std::size_t separator = bytes.rfind('/', end - 1);
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view piece = bytes.substr(start, end - start);
    if (piece != "." || start == 0) return piece;
    end = start;
  }
}

std::string with_backslashes(std::string_view prefix) {
  std::string text(prefix);
  std::ranges::replace(text, '/', '\\');
  return text;
}

std::weak_ordering compare(const PathComponent& left, const PathComponent& right) {
  if (left.kind != right.kind) return left.kind <=> right.kind;
  if (left.kind == Kind::Prefix) return with_backslashes(left.text) <=> with_backslashes(right.text);
  return left.kind == Kind::Name ? left.text <=> right.text : std::weak_ordering::equivalent;
}

}  // namespace

std::string Path::display() const { return is_valid_utf8(bytes_) ? bytes_ : to_valid_utf8(bytes_); }

bool Path::is_absolute() const { return has_root(*this) && (flavor_ == Flavor::Posix || !prefix_of(*this).empty()); }

std::vector<PathComponent> Path::components() const {
  std::vector<PathComponent> components;
  for (ComponentReader reader(*this); const auto component = reader.next();) components.push_back(*component);
  return components;
}

std::optional<std::string_view> Path::file_name() const {
  // A POSIX path's last component is found from its end: it has no prefix, and a piece that is empty or `.`
  // is no component (but a first `.`, which is no name either).
  if (flavor_ == Flavor::Posix) {
    const std::optional<std::string_view> piece = last_posix_piece(bytes_, bytes_.size());
    return piece && *piece != "." && *piece != ".." ? piece : std::nullopt;
  }
  std::optional<PathComponent> last;
  for (ComponentReader reader(*this); const auto component = reader.next();) last = component;
  if (!last || last->kind != Kind::Name) return std::nullopt;
  return last->text;
}

std::optional<std::string_view> Path::extension() const {
  const std::string_view name = file_name().value_or("");
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<Path> Path::parent() const {
  // Found from the end, like the file name, so that climbing a deep path reads each of its bytes about once.
  if (flavor_ == Flavor::Posix) {
    const std::optional<std::string_view> last = last_posix_piece(bytes_, bytes_.size());
    if (!last) return std::nullopt;
    const std::optional<std::string_view> before = last_posix_piece(bytes_, last->data() - bytes_.data());
    if (before) return Path(std::string_view(bytes_.data(), before->end()), flavor_);
    return Path(bytes_.starts_with('/') ? "/" : "", flavor_);
  }
  std::optional<PathComponent> last, before_last;
  for (ComponentReader reader(*this); const auto component = reader.next();)
    before_last = std::exchange(last, component);
  if (!last || last->kind == Kind::Prefix || last->kind == Kind::Root) return std::nullopt;
  if (!before_last) return Path("", flavor_);
  return Path(std::string_view(bytes_.data(), before_last->text.end()), flavor_);
}

std::optional<Path> Path::nameable() const {
  if (fits_system(bytes_, flavor_)) return *this;
  // How many bytes from the start fit, in whole characters on Windows.
  const std::size_t limit = system_path_limit(flavor_).size;
  std::size_t fit = limit - 1;
  if (flavor_ == Flavor::Windows) {
    std::size_t units = 0;
    for (fit = 0; fit < bytes_.size(); ++fit) {
      const auto byte = static_cast<unsigned char>(bytes_[fit]);
      if ((byte & 0xC0) == 0x80) continue;
      units += byte >= 0xF0 ? 2 : 1;
      if (units >= limit) break;
    }
  }
  const std::size_t anchor = prefix_of(*this).size() + (has_root(*this) ? 1 : 0);
  for (std::size_t end = fit; end > anchor; --end) {
    if (is_separator(bytes_[end], flavor_) && !is_separator(bytes_[end - 1], flavor_))
      return Path(bytes_.substr(0, end), flavor_);
  }
  if (anchor == 0 || anchor > fit) return std::nullopt;
  return Path(bytes_.substr(0, anchor), flavor_);
}

std::optional<Path> Path::strip_prefix(const Path& start) const {
  ComponentReader own(*this);
  for (ComponentReader reader(start); const auto wanted = reader.next();) {
    const auto found = own.next();
    if (!found || std::is_neq(compare(*found, *wanted))) return std::nullopt;
  }
  const auto first_left = own.next();
  return Path(first_left ? bytes_.substr(first_left->text.data() - bytes_.data()) : "", flavor_);
}

Path Path::join(const Path& tail) const {
  Path joined(tail.bytes_, flavor_);
  if (empty() || !prefix_of(joined).empty()) return joined;
  if (has_root(joined)) return {std::string(prefix_of(*this)) + tail.bytes_, flavor_};

  const bool is_bare_drive = flavor_ == Flavor::Windows && is_drive(bytes_);
  joined.bytes_ = bytes_;
  if (!is_bare_drive && !is_separator(bytes_.back(), flavor_)) joined.bytes_ += written_separator(flavor_);
  joined.bytes_ += tail.bytes_;
  return joined;
}

Path Path::normalize() const {
  const bool rooted = has_root(*this);
  std::vector<std::string_view> pieces;
  for (ComponentReader reader(*this); const auto component = reader.next();) {
    const bool is_parent = component->kind == Kind::Parent;
    if (is_parent && !pieces.empty() && pieces.back() != "..") {
      pieces.pop_back();
    } else if (component->kind == Kind::Name || (is_parent && !rooted)) {
      pieces.push_back(component->text);
    }
  }

  std::string text = with_backslashes(prefix_of(*this));
  if (rooted) text += written_separator(flavor_);
  for (std::string_view separator; const std::string_view piece : pieces) {
    text.append(std::exchange(separator, written_separator(flavor_))).append(piece);
  }
  return {text.empty() ? "." : std::move(text), flavor_};
}

namespace {

// Which of the eight bytes of two words, in memory order, is the first that differs; the words differ.
std::size_t first_differing_byte(std::uint64_t left, std::uint64_t right) {
  const std::uint64_t differing = left ^ right;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(differing) / 8;
  return std::countl_zero(differing) / 8;
}

// The first byte at which two paths differ.
std::size_t mismatch_of(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= common; at += sizeof(std::uint64_t)) {
    const std::uint64_t left = load<std::uint64_t>(a.data() + at), right = load<std::uint64_t>(b.data() + at);
    if (left != right) return at + first_differing_byte(left, right);
  }
  while (at < common && a[at] == b[at]) ++at;
  return at;
}

// How two POSIX paths that first differ at byte `differ` compare, when the bytes there decide it by themselves:
// where both go on with a name byte other than a dot, their components there are names that part at that byte;
// where one goes on so and the other's name ends there with a byte other than a dot, that name is the other's
// beginning. None otherwise: a dot may make a piece `.` or `..`, and a separator may follow another.
std::optional<std::weak_ordering> decided_at(std::string_view a, std::string_view b, std::size_t differ) {
  const auto goes_on = [&](std::string_view bytes) {
    return differ < bytes.size() && bytes[differ] != '/' && bytes[differ] != '.';
  };
  const auto name_ends = [&](std::string_view bytes) {
    return (differ == bytes.size() || bytes[differ] == '/') && differ > 0 && bytes[differ - 1] != '/' &&
           bytes[differ - 1] != '.';
  };
  const bool a_goes_on = goes_on(a), b_goes_on = goes_on(b);
  if (a_goes_on && b_goes_on) return static_cast<unsigned char>(a[differ]) <=> static_cast<unsigned char>(b[differ]);
  if (b_goes_on && name_ends(a)) return std::weak_ordering::less;
  if (a_goes_on && name_ends(b)) return std::weak_ordering::greater;
  return std::nullopt;
}

// Where two paths of one flavor that first differ at byte `differ` may first differ by components: just after the
// last separator of the bytes they share, since those bytes give both the same components. Zero when that separator
// could belong to a prefix.
std::size_t shared_components_end(const Path& left, const Path& right, std::size_t differ) {
  const std::string_view a = left.bytes();
  std::size_t end = differ;
  while (end > 0 && !is_separator(a[end - 1], left.flavor())) --end;
  if (left.flavor() == Flavor::Windows && (prefix_of(left).size() >= end || prefix_of(right).size() >= end)) return 0;
  return end;
}

}  // namespace

std::weak_ordering Path::operator<=>(const Path& other) const {
  if (flavor_ != other.flavor_) return compare_from(other, 0);
  const std::string_view a = bytes_, b = other.bytes_;
  const std::size_t differ = mismatch_of(a, b);
  if (differ == a.size() && differ == b.size()) return std::weak_ordering::equivalent;
  if (flavor_ == Flavor::Posix) {
    if (const std::optional<std::weak_ordering> order = decided_at(a, b, differ)) return *order;
  }
  // Sorting a project compares paths that share most of their directories; those are not read again.
  const std::size_t shared = shared_components_end(*this, other, differ);
  // Mostly the paths part inside a name that both continue, and its differing byte decides. A piece that starts
  // with a dot may be `.` or `..`, which are no names.
  const auto inside_a_name = [&](std::string_view bytes) {
    return differ < bytes.size() && !is_separator(bytes[differ], flavor_) && bytes[shared] != '.';
  };
  if (shared > 0 && inside_a_name(a) && inside_a_name(b)) {
    return static_cast<unsigned char>(a[differ]) <=> static_cast<unsigned char>(b[differ]);
  }
  return compare_from(other, shared);
}

std::weak_ordering Path::compare_from(const Path& other, std::size_t offset) const {
  const auto reader = [offset](const Path& path) {
    return offset == 0 ? ComponentReader(path) : ComponentReader(path, offset);
  };
  for (ComponentReader own = reader(*this), others = reader(other);;) {
    const auto left = own.next();
    const auto right = others.next();
    if (!left || !right) return left.has_value() <=> right.has_value();
    if (const auto order = compare(*left, *right); std::is_neq(order)) return order;
  }
}

PathLimit system_path_limit(Flavor flavor) {
  if (flavor == Flavor::Posix) return {.size = 4096, .unit = "bytes"};
  return {.size = 32767, .unit = "UTF-16 units"};
}

bool fits_system(std::string_view bytes, Flavor flavor) {
  if (flavor == Flavor::Posix) return bytes.size() < system_path_limit(flavor).size;
  // Each byte that starts a character is one unit, and a four-byte character takes a second.
  std::size_t units = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
  }
  return units < system_path_limit(flavor).size;
}

std::string too_long_for_a_path(std::string_view text, Flavor flavor) {
  const PathLimit limit = system_path_limit(flavor);
  return fmt::format("`{}` is too long for a path; the system takes fewer than {} {}.", echoed(text), limit.size,
                     limit.unit);
}

std::size_t Path::hash() const {
  if (flavor_ == Flavor::Posix) {
    // The names, each after a separator: a root, `.`, `..` and empty pieces add nothing, as with the components.
    std::uint64_t hash = Fnv1aBasis;
    for (std::size_t start = 0; start < bytes_.size();) {
      const std::size_t end = std::min(bytes_.find('/', start), bytes_.size());
      const std::string_view piece = std::string_view(bytes_).substr(start, end - start);
      if (!piece.empty() && piece != "." && piece != "..") hash = fnv1a(piece, fnv1a_step(hash, '/'));
      start = end + 1;
    }
    return hash;
  }
  std::uint64_t hash = fnv1a(with_backslashes(prefix_of(*this)));
  for (ComponentReader reader(*this); const auto component = reader.next();) {
    if (component->kind == Kind::Name) hash = fnv1a(component->text, fnv1a("/", hash));
  }
  return hash;
}

}  // namespace base
