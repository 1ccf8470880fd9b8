#include "tarvex_mcp/tools/find.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/names.hpp"

namespace tarvex_mcp::tools::find {

Answer find(project::Project& project, const json::Json& arguments) {
  const json::Json* given = json::member(arguments, "name");
  std::string_view name =
      given != nullptr && given->is_string() ? base::trim(given->get_ref<const std::string&>()) : "";
  // A macro may be asked for as it is used, with its backtick.
  while (name.starts_with('`')) name.remove_prefix(1);
  if (name.empty()) return {.error = true, .text = "`name` is empty."};
  const std::vector<names::Declaration> declarations = names::declarations_walking(project, name);
  if (declarations.empty()) return {.error = true, .text = names::no_declaration(project, name)};
  const std::string_view member = names::qualified(name).second;
  std::vector<std::string> lines;
  for (const names::Declaration& declaration : declarations) {
    lines.push_back(fmt::format("{} {} {}:{}", declaration.kind, member, declaration.file, declaration.line));
  }
  render::capped(lines, 300);
  return {.text = Answer::lines(lines)};
}

}  // namespace tarvex_mcp::tools::find
