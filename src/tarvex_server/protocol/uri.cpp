#include "tarvex_server/protocol/uri.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"

namespace tarvex_server::protocol {
namespace {

using base::Flavor;
using base::is_digit;
using base::is_letter;
using base::Path;

constexpr std::string_view FileScheme = "file://";

bool is_separator(char c) { return c == '/' || c == '\\'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_localhost(std::string_view host) { return base::equal_ignoring_case(host, "localhost"); }

// `/C:` and more.
bool has_drive_form(std::string_view path) {
  return path.size() >= 3 && path[0] == '/' && is_letter(path[1]) && path[2] == ':';
}

std::string with_backslashes(std::string_view text) {
  std::string result(text);
  std::ranges::replace(result, '/', '\\');
  return result;
}

struct UriParts {
  std::string_view raw_host;
  std::string path;  // decoded
};

// The authority and the decoded path of a `file` URI; its query and fragment are ignored.
std::optional<UriParts> file_uri_parts(std::string_view text) {
  if (text.size() <= 6 || !text.starts_with(FileScheme)) return std::nullopt;
  std::string_view rest = text.substr(FileScheme.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return UriParts{.raw_host = rest.substr(0, slash), .path = uri::percent_decode(rest.substr(slash))};
}

std::optional<Path> posix_path(const UriParts& parts) {
  if (!parts.raw_host.empty() && !is_localhost(uri::percent_decode(parts.raw_host))) return std::nullopt;
  // The system would end the name at a NUL and open another file.
  if (parts.path.contains('\0')) return std::nullopt;
  return Path(parts.path, Flavor::Posix);
}

std::optional<Uri> finished(std::string text) { return Uri::parse(std::move(text)); }

std::optional<Uri> posix_uri(const std::string& path) {
  if (!path.starts_with('/') || path.contains('\0')) return std::nullopt;
  std::string text(FileScheme);
  uri::push_encoded(text, path);
  return finished(std::move(text));
}

std::optional<Uri> unc_uri(std::string_view after_separators) {
  const auto shape = uri::windows::unc_shape(after_separators);
  if (!shape) return std::nullopt;
  std::string text(FileScheme);
  uri::push_encoded(text, shape->first);
  std::string rest(shape->second);
  std::ranges::replace(rest, '\\', '/');
  uri::push_encoded(text, rest);
  return finished(std::move(text));
}

std::optional<Uri> local_uri(std::string_view path) {
  std::string slashed(path);
  std::ranges::replace(slashed, '\\', '/');
  std::string text(FileScheme);
  if (!slashed.starts_with('/')) text += '/';
  uri::push_encoded(text, slashed);
  return finished(std::move(text));
}

std::optional<Uri> windows_uri(std::string_view path) {
  constexpr std::string_view Verbatim = "\\\\?\\";
  if (path.size() >= 4 && path.starts_with(Verbatim)) {
    const std::string_view after = path.substr(Verbatim.size());
    if (path.size() >= 8 && after.starts_with("UNC\\")) return unc_uri(after.substr(4));
    if (after.size() < 2) return std::nullopt;
    if (is_letter(after[0]) && after[1] == ':') return local_uri(after);
    return std::nullopt;
  }
  if (path.size() < 2) return local_uri(path);
  if (path.starts_with("\\\\") || path.starts_with("//")) return unc_uri(path.substr(2));
  return local_uri(path);
}

}  // namespace

std::optional<Uri> Uri::parse(std::string text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !is_letter(text[0])) return std::nullopt;
  const bool scheme_ok = std::all_of(text.begin() + 1, text.begin() + colon, [](char c) {
    return base::is_alphanumeric(c) || c == '+' || c == '-' || c == '.';
  });
  if (!scheme_ok || !base::is_valid_utf8(text)) return std::nullopt;
  const bool has_control = std::ranges::any_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  if (has_control) return std::nullopt;
  return Uri(std::move(text));
}

namespace uri {

std::optional<Path> uri_to_path(const Uri& uri, Flavor flavor) {
  const std::optional<UriParts> parts = file_uri_parts(uri.text());
  if (!parts) return std::nullopt;
  if (flavor == Flavor::Posix) return posix_path(*parts);
  // A Windows name is UTF-16, which UTF-8 spells whole; other bytes name no file there.
  if (!base::is_valid_utf8(parts->path)) return std::nullopt;
  std::optional<std::string> path = windows::path_from_parts(parts->raw_host, parts->path);
  if (!path) return std::nullopt;
  return Path(std::move(*path), Flavor::Windows);
}

std::optional<Path> uri_to_path(std::string_view text) {
  const std::optional<Uri> uri = Uri::parse(std::string(text));
  if (!uri) return std::nullopt;
  return uri_to_path(*uri, base::HostFlavor);
}

bool is_uri(std::string_view text) { return Uri::parse(std::string(text)).has_value(); }

std::optional<Uri> path_to_uri(const Path& path) {
  // A POSIX name is any bytes, and each byte that is not kept is encoded: `bad%FFname.sv` leads back to the same file.
  if (path.flavor() == Flavor::Posix) return posix_uri(path.bytes());
  if (!base::is_valid_utf8(path.bytes())) return std::nullopt;
  return windows_uri(path.bytes());
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size() && hex_value(text[at + 1]) >= 0 && hex_value(text[at + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[at + 1]) << 4 | hex_value(text[at + 2]));
      at += 2;
    } else {
      bytes += text[at];
    }
  }
  return bytes;
}

void push_encoded(std::string& target, std::string_view bytes) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  for (const char c : bytes) {
    if (base::is_alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      target += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      target += '%';
      target += Digits[byte >> 4];
      target += Digits[byte & 0xF];
    }
  }
}

namespace windows {

std::optional<std::pair<std::string_view, std::string_view>> unc_shape(std::string_view text) {
  const std::size_t separator = std::ranges::find_if(text, is_separator) - text.begin();
  if (separator == text.size() || separator == 0) return std::nullopt;
  const std::string_view host = text.substr(0, separator);
  const std::string_view rest = text.substr(separator);
  if (host.contains('\0') || host == "." || host == "?") return std::nullopt;
  // A drive behind the local host is no share.
  if (is_localhost(host) && rest.size() >= 3 && is_separator(rest[0]) && is_letter(rest[1]) && rest[2] == ':')
    return std::nullopt;
  return std::pair{host, rest};
}

std::optional<std::string> unc_host(std::string_view raw_host) {
  // A port, user information or a bracketed address.
  if (raw_host.find_first_of(":@[]") != std::string_view::npos) return std::nullopt;
  std::string host = percent_decode(raw_host);
  if (!base::is_valid_utf8(host) || host.empty() || host == "." || host == "?") return std::nullopt;
  if (host.find_first_of(std::string_view("\0/\\", 3)) != std::string::npos) return std::nullopt;
  return host;
}

std::optional<std::string> path_from_parts(std::string_view raw_host, std::string_view path) {
  std::string result;
  const bool local = raw_host.empty() || is_localhost(percent_decode(raw_host));
  if (has_drive_form(path) && local) {
    result = with_backslashes(path.substr(1));
  } else if (raw_host.empty()) {
    result = with_backslashes(path);
  } else {
    const std::optional<std::string> host = unc_host(raw_host);
    if (!host) return std::nullopt;
    result = "\\\\" + *host + with_backslashes(path);
  }
  if (result.starts_with("\\\\") && !unc_shape(std::string_view(result).substr(2))) return std::nullopt;
  return result;
}

}  // namespace windows
}  // namespace uri
}  // namespace tarvex_server::protocol
