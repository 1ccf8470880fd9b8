#include "tarvex_mcp/resources.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/tools/registry.hpp"

namespace tarvex_mcp::resources {
namespace {

json::Json entry(std::string_view uri_member, std::string_view uri, std::string_view name, std::string_view title,
                 std::string_view description, std::string_view mime_type) {
  return {{std::string(uri_member), uri},
          {"name", name},
          {"title", title},
          {"description", description},
          {"mimeType", mime_type}};
}

std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

}  // namespace

json::Json list() {
  return {
      {"resources",
       {entry("uri", "tarvex://overview", "overview", "Project overview",
              "File and module counts and the top-level modules, as hierarchy without a root answers.", "text/plain"),
        entry("uri", "tarvex://rules", "rules", "Lint rules",
              "Every tarvex lint rule with its severity, default and options.", "text/markdown")}}};
}

json::Json templates() {
  return {{"resourceTemplates",
           {entry("uriTemplate", "tarvex://unit/{name}", "unit", "Unit outline",
                  "A unit's file:line, parameters and ports (modports, package members), as outline unit answers.",
                  "text/plain"),
            entry("uriTemplate", "tarvex://file/{path}/outline", "outline", "File outline",
                  "The declarations in one root-relative file, with line ranges.", "text/plain")}}};
}

std::optional<std::string> decoded(std::string_view part) {
  std::string bytes;
  bytes.reserve(part.size());
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      bytes.push_back(part[i]);
      continue;
    }
    if (i + 2 >= part.size()) return std::nullopt;
    const std::optional<unsigned> high = hex_digit(part[i + 1]);
    const std::optional<unsigned> low = hex_digit(part[i + 2]);
    if (!high || !low) return std::nullopt;
    bytes.push_back(static_cast<char>(*high * 16 + *low));
    i += 2;
  }
  if (bytes.empty() || !base::is_valid_utf8(bytes)) return std::nullopt;
  return bytes;
}

std::optional<Resource> parse(std::string_view uri) {
  std::string_view rest = uri;
  if (!base::consume_prefix(rest, "tarvex://")) return std::nullopt;
  if (rest == "rules") return Rules{};
  if (rest == "overview") return Overview{};
  if (base::consume_prefix(rest, "unit/")) {
    std::optional<std::string> name = decoded(rest);
    if (!name) return std::nullopt;
    return Unit{std::move(*name)};
  }
  // "file/" and "/outline" may not share their slash.
  if (rest.size() >= 13 && base::consume_prefix(rest, "file/") && base::consume_suffix(rest, "/outline")) {
    std::optional<std::string> path = decoded(rest);
    if (!path) return std::nullopt;
    return File{std::move(*path)};
  }
  return std::nullopt;
}

}  // namespace tarvex_mcp::resources
