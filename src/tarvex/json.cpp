#include "tarvex/json.hpp"

#include <fmt/core.h>

#include "base/utf8.hpp"

namespace tarvex::json {

std::string quote(std::string_view text) {
  constexpr std::string_view Special = "\"\\\n\r\t";
  constexpr std::string_view Escaped = "\"\\nrt";

  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && c != '"' && c != '\\') {
      literal += c;
    } else if (const std::size_t known = Special.find(c); known != std::string_view::npos) {
      literal += {'\\', Escaped[known]};
    } else {
      literal += fmt::format("\\u{:04x}", byte);
    }
  }
  literal += '"';
  return literal;
}

std::string filename_member(std::string_view name) {
  if (base::is_valid_utf8(name)) return "\"filename\":" + quote(name);
  std::string bytes;
  for (const char c : name) bytes += fmt::format("{:02x}", static_cast<unsigned char>(c));
  return fmt::format(R"("filename":{},"filename_bytes":"{}")", quote(base::to_valid_utf8(name)), bytes);
}

}  // namespace tarvex::json
