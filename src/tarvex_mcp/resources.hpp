// The resources under `tarvex://`: the project overview, the lint rules, and the outline of a unit or of a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "json/json.hpp"

namespace tarvex_mcp::resources {

struct Overview {};
struct Rules {};
struct Unit {
  std::string name;
};
struct File {
  std::string path;  // root-relative
};

using Resource = std::variant<Overview, Rules, Unit, File>;

// The `resources/list` and `resources/templates/list` results.
json::Json list();
json::Json templates();

// The encoded part of a URI with its `%XX` escapes decoded; none when an escape is broken or the result is empty
// or not UTF-8.
std::optional<std::string> decoded(std::string_view part);
// None when the URI names no resource.
std::optional<Resource> parse(std::string_view uri);

}  // namespace tarvex_mcp::resources
