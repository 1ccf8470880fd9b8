#include "tarvex/json.hpp"

#include <fmt/core.h>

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

}  // namespace tarvex::json
