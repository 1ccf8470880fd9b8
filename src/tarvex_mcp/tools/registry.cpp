#include "tarvex_mcp/tools/registry.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/text.hpp"
#include "tarvex_mcp/tools/diagnostics.hpp"
#include "tarvex_mcp/tools/edit.hpp"
#include "tarvex_mcp/tools/edit_item.hpp"
#include "tarvex_mcp/tools/find.hpp"
#include "tarvex_mcp/tools/format.hpp"
#include "tarvex_mcp/tools/hierarchy.hpp"
#include "tarvex_mcp/tools/outline.hpp"
#include "tarvex_mcp/tools/port.hpp"
#include "tarvex_mcp/tools/read.hpp"

namespace tarvex_mcp::tools {
namespace {

ArgType string() { return {ArgType::Kind::String}; }
ArgType boolean() { return {ArgType::Kind::Boolean}; }
ArgType integer(std::int64_t minimum, std::int64_t maximum) {
  return {.kind = ArgType::Kind::Integer, .minimum = minimum, .maximum = maximum};
}

// The tools that read the project and the tools that write it join here, one row each.
const std::vector<Tool>& tools() {
  static const std::vector<Tool> Tools = {
      {
          .name = "hierarchy",
          .description = "The instance tree of `root` to `depth` (1-20, default 1), each at its instantiation "
                         "file:line; `up`: its instantiations; `peek`: each statement's source. No `root`: "
                         "file/module counts and the top modules.",
          .arguments = {{string(), "root"}, {boolean(), "up"}, {integer(1, 20), "depth"}, {boolean(), "peek"}},
          .handler = hierarchy::hierarchy,
          .kind = ToolKind::Read,
      },
      {
          .name = "find",
          .description =
              "Every declaration of `name` or unit.name (kind name file:line; macros too); `refs: true` adds "
              "each one's uses as file:line and the unresolved mentions (strings, comments, macro text).",
          .arguments = {{string(), "name", true}, {boolean(), "refs"}},
          .handler = find::find,
          .kind = ToolKind::Read,
      },
      {
          .name = "outline",
          .description = "Exactly one of: `file`, its declarations as a tree with line ranges, parse errors first; "
                         "`unit`, its file:line, parameters and ports in order (modports, package members).",
          .arguments = {{string(), "file"}, {string(), "unit"}},
          .handler = outline::outline,
          .kind = ToolKind::Read,
      },
      {
          .name = "read",
          .description = "One item's exact source after its file:first–last line. `item`: name, kind:name, "
                         "name@LINE, or always@LINE; `file` is needed for always@LINE or a name declared in several "
                         "files.",
          .arguments = {{string(), "item", true}, {string(), "file"}},
          .handler = read::read,
          .kind = ToolKind::Read,
      },
      {
          .name = "check",
          .description = "Parse errors and lint findings of `file` (path, directory or glob) or the whole design, "
                         "one per line (file:line:col severity message [rule]), errors first; `ok` when clean.",
          .arguments = {{string(), "file"}},
          .handler = diagnostics::check,
          .kind = ToolKind::Read,
      },
      {
          .name = "rename",
          .description = "Rename declaration `name` (or unit.name) to `new_name` with every resolved use (.name/.* "
                         "written out); `file` and name@LINE pick among declarations. Lists unresolved mentions.",
          .arguments = {{string(), "name", true}, {string(), "new_name", true}, {string(), "file"}},
          .handler = edit::rename,
          .walk = true,
          .kind = ToolKind::Edit,
      },
      {
          .name = "port",
          .description = "On `module`, `add` an ANSI port declaration (after port `after`, else last) connected in "
                         "every instantiation, or `remove` a port and its connections (refused while used).",
          .arguments = {{string(), "module", true}, {string(), "add"}, {string(), "after"}, {string(), "remove"}},
          .handler = port::port,
          .walk = true,
          .kind = ToolKind::Edit,
      },
      {
          .name = "edit_item",
          .description = "One item of `file` (selector as read): `op` replace it by `text` (same kind and names), "
                         "insert `text` before/after it (item `end`/`end@UNIT`: a unit's end), or delete it if unused.",
          .arguments = {{string(), "file", true},
                        {{.kind = ArgType::Kind::Enum,
                          .allowed = {"replace", "insert_before", "insert_after", "delete"}},
                         "op",
                         true},
                        {string(), "item", true},
                        {string(), "text"}},
          .handler = item::edit_item,
          .walk = true,
          .kind = ToolKind::Edit,
      },
      {
          .name = "format",
          .description = "Format `files` (a path, directory or glob like `rtl/**/*.sv`) as tarvex format; `fix: true` "
                         "applies safe lint fixes first. A file the formatter refuses is named and left alone, and the "
                         "answer is an error.",
          .arguments = {{string(), "files", true}, {boolean(), "fix"}},
          .handler = format::format,
          .kind = ToolKind::Format,
      },
  };
  return Tools;
}

json::Json schema_of(const ArgType& type) {
  switch (type.kind) {
    case ArgType::Kind::String:
      return {{"type", "string"}};
    case ArgType::Kind::Enum: {
      json::Json allowed = json::Json::array();
      for (const std::string_view text : type.allowed) allowed.push_back(text);
      return {{"enum", std::move(allowed)}, {"type", "string"}};
    }
    case ArgType::Kind::Boolean:
      return {{"type", "boolean"}};
    case ArgType::Kind::Integer:
      return {{"type", "integer"}};
  }
  return {};
}

std::string expectation(const ArgType& type) {
  switch (type.kind) {
    case ArgType::Kind::String:
      return "a string";
    case ArgType::Kind::Enum:
      return fmt::format("one of {}", fmt::join(type.allowed, ", "));
    case ArgType::Kind::Boolean:
      return "true or false";
    case ArgType::Kind::Integer:
      return fmt::format("an integer from {} to {}", type.minimum, type.maximum);
  }
  return {};
}

bool within(const json::Json& value, const ArgType& type) {
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    return type.maximum >= 0 && number <= static_cast<std::uint64_t>(type.maximum) &&
           (type.minimum <= 0 || number >= static_cast<std::uint64_t>(type.minimum));
  }
  if (value.is_number_integer()) {
    const std::int64_t number = value.get<std::int64_t>();
    return number >= type.minimum && number <= type.maximum;
  }
  return false;
}

bool matches(const json::Json& value, const ArgType& type) {
  switch (type.kind) {
    case ArgType::Kind::String:
      return value.is_string();
    case ArgType::Kind::Enum:
      return value.is_string() &&
             std::ranges::find(type.allowed, value.get_ref<const std::string&>()) != type.allowed.end();
    case ArgType::Kind::Boolean:
      return value.is_boolean();
    case ArgType::Kind::Integer:
      return within(value, type);
  }
  return false;
}

std::string argument_names(const Tool& tool) {
  if (tool.arguments.empty()) return "nothing";
  std::vector<std::string_view> names;
  for (const Arg& arg : tool.arguments) names.push_back(arg.name);
  return fmt::format("{}", fmt::join(names, ", "));
}

}  // namespace

std::span<const Tool> table() { return tools(); }

json::Json describe(const Tool& tool, ToolKind kind) {
  json::Json properties = json::Json::object();
  json::Json required = json::Json::array();
  for (const Arg& arg : tool.arguments) {
    properties[std::string(arg.name)] = schema_of(arg.type);
    if (arg.required) required.push_back(arg.name);
  }
  return {
      {"name", tool.name},
      {"description", tool.description},
      {"inputSchema",
       {{"type", "object"},
        {"properties", std::move(properties)},
        {"required", std::move(required)},
        {"additionalProperties", false}}},
      {"annotations",
       {{"readOnlyHint", kind == ToolKind::Read},
        {"destructiveHint", false},
        {"idempotentHint", kind != ToolKind::Edit},
        {"openWorldHint", false}}},
  };
}

json::Json list(bool read_only) {
  json::Json described = json::Json::array();
  for (const Tool& tool : table()) {
    if (!read_only || tool.kind == ToolKind::Read) described.push_back(describe(tool, tool.kind));
  }
  return {{"tools", std::move(described)}};
}

const Tool* lookup(std::string_view name, bool read_only) {
  const auto found = std::ranges::find(table(), name, &Tool::name);
  if (found == table().end() || (read_only && found->kind != ToolKind::Read)) return nullptr;
  return &*found;
}

base::Result<const json::Json*> validate(const Tool& tool, const json::Json& arguments) {
  // nlohmann keeps object members in ascending order of their names, which is the order the first problem is
  // looked for in.
  for (const auto& [name, value] : arguments.items()) {
    if (std::ranges::find(tool.arguments, name, &Arg::name) == tool.arguments.end()) {
      return base::fail(fmt::format("`{}` takes no argument `{}` (it takes: {}).", tool.name, base::echoed(name),
                                    argument_names(tool)));
    }
  }
  for (const Arg& arg : tool.arguments) {
    const json::Json* value = json::member(arguments, arg.name);
    if (value == nullptr || value->is_null()) {
      if (arg.required) return base::fail(fmt::format("`{}` needs the argument `{}`.", tool.name, arg.name));
      continue;
    }
    if (!matches(*value, arg.type)) {
      return base::fail(fmt::format("`{}` argument `{}` must be {}, not {}.", tool.name, arg.name,
                                    expectation(arg.type), base::echoed(json::write(*value))));
    }
  }
  return &arguments;
}

}  // namespace tarvex_mcp::tools
