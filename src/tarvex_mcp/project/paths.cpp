#include "tarvex_mcp/project/paths.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace tarvex_mcp::project {
namespace {

constexpr std::string_view FileScheme = "file://";

// Valid UTF-8 without control characters: C0, DEL and C1 (U+0080 to U+009F, written C2 80 to C2 9F).
bool is_printable(std::string_view text) {
  if (!base::is_valid_utf8(text)) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0) return false;
  }
  return true;
}

bool is_kept(char c) { return base::is_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/'; }

int hex_value(char c) {
  if (base::is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string file_uri(const base::Path& path) {
  std::string slashed = path.bytes();
  if (path.flavor() == base::Flavor::Windows) {
    std::ranges::replace(slashed, '\\', '/');
    if (!slashed.starts_with('/')) slashed.insert(0, 1, '/');
  }
  constexpr char Digits[] = "0123456789ABCDEF";
  std::string uri(FileScheme);
  for (const char c : slashed) {
    if (is_kept(c)) {
      uri += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      uri += {'%', Digits[byte >> 4], Digits[byte & 0xF]};
    }
  }
  return uri;
}

}  // namespace

std::string relative(std::span<const base::Path> roots, const base::Path& path) {
  std::string shown = tarvex_core::relative(roots, path);
  if (is_printable(shown) && base::is_valid_utf8(path.bytes())) return shown;
  return file_uri(path);
}

std::optional<std::string> from_file_uri(std::string_view text) {
  if (!text.starts_with(FileScheme) || !text.substr(FileScheme.size()).starts_with('/')) return std::nullopt;
  const std::string_view encoded = text.substr(FileScheme.size());
  std::string path;
  path.reserve(encoded.size());
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    const int high = at + 2 < encoded.size() && encoded[at] == '%' ? hex_value(encoded[at + 1]) : -1;
    const int low = high >= 0 ? hex_value(encoded[at + 2]) : -1;
    if (low >= 0) {
      path += static_cast<char>(high << 4 | low);
      at += 2;
    } else {
      path += encoded[at];
    }
  }
  // `/C:/rtl/a.sv` is a drive's path.
  if (base::HostFlavor == base::Flavor::Windows && path.size() >= 3 && base::is_letter(path[1]) && path[2] == ':') {
    path.erase(0, 1);
    std::ranges::replace(path, '/', '\\');
  }
  return path;
}

}  // namespace tarvex_mcp::project
