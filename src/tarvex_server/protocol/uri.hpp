// Document URIs, and the file paths that `file` URIs name.
//
// A URI is kept, compared and echoed byte for byte: editors send raw blanks and non-ASCII characters, and expect
// their own spelling back. The conversions are pure text functions: they never touch the disk, fold case or
// resolve `.` and `..`. Whose rules they follow is a parameter, so that both are tested on every host; the program
// uses its own host's. What cannot be converted soundly gives none, and the caller skips the document or location.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/path.hpp"

namespace tarvex_server::protocol {

class Uri {
 public:
  // The empty text, as in a record not read yet; it names no file.
  Uri() = default;
  // A scheme (a letter, then letters, digits, `+`, `-` and `.`), a colon and any UTF-8 text without control
  // characters.
  static std::optional<Uri> parse(std::string text);

  const std::string& text() const { return text_; }

  auto operator<=>(const Uri&) const = default;

 private:
  explicit Uri(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

namespace uri {

// The path that a `file` URI names, in the syntax of `flavor`. On POSIX hosts the authority must be empty or
// `localhost`, and the path may decode to any bytes but NUL, as a file name may hold them; on Windows hosts it must
// decode to UTF-8, the authority names a UNC share, and a path that starts with a drive is a drive path.
std::optional<base::Path> uri_to_path(const Uri& uri, base::Flavor flavor);
// The path that the text of a `file` URI names on this host; none for a text that is no URI or names no file here.
std::optional<base::Path> uri_to_path(std::string_view text);
// Whether a text reads as a URI.
bool is_uri(std::string_view text);
// The `file` URI of a path, by the rules of the path's flavor. A POSIX path must be absolute; a Windows path UTF-8.
std::optional<Uri> path_to_uri(const base::Path& path);

// `%` and two hexadecimal digits give one byte; every other byte, a `%` that starts no such triple included,
// stays as it is. The result need not be UTF-8.
std::string percent_decode(std::string_view text);
// Keeps ASCII letters, digits, `-`, `.`, `_`, `~` and `/`; every other byte becomes `%` and two upper-case digits.
void push_encoded(std::string& target, std::string_view bytes);

namespace windows {

// The host and the rest of a UNC path given without its two leading separators: `server` and `\share\x.v` of
// `server\share\x.v`. None for the device and verbatim namespaces and for a drive behind `localhost`.
std::optional<std::pair<std::string_view, std::string_view>> unc_shape(std::string_view text);
// The path for the raw, still encoded host of a URI and its decoded path.
std::optional<std::string> path_from_parts(std::string_view raw_host, std::string_view path);
// The decoded host of a URI as it may stand in a UNC path.
std::optional<std::string> unc_host(std::string_view raw_host);

}  // namespace windows
}  // namespace uri
}  // namespace tarvex_server::protocol
