// The tools the server offers: a fixed table, their descriptions for `tools/list`, and the check of a call's
// arguments against the table. A tool joins by adding its row to `TOOLS`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "json/json.hpp"
#include "tarvex_mcp/tools/answer.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools {

enum class ToolKind { Edit = 0, Format = 1, Read = 2 };

struct ArgType {
  enum class Kind { String, Enum, Boolean, Integer };

  Kind kind;
  std::vector<std::string_view> allowed;  // of an `Enum`
  std::int64_t minimum = 0;               // of an `Integer`, both inclusive
  std::int64_t maximum = 0;
};

struct Arg {
  ArgType type;
  std::string_view name;
  bool required = false;
};

// A handler may rely on every required argument being there with its type, and on every present one having its
// type; an optional argument may also be null, which means missing. It answers failures, it never throws them.
using Handler = Answer (*)(project::Project& project, const json::Json& arguments);

struct Tool {
  std::string_view name;
  std::string_view description;
  std::vector<Arg> arguments;
  Handler handler;
  bool walk = false;  // the roots are walked again before the handler runs
  ToolKind kind;
};

// In the order of `tools/list`.
std::span<const Tool> table();

// The `tools/list` result; under --read-only only the tools that read.
json::Json list(bool read_only);
json::Json describe(const Tool& tool, ToolKind kind);
// The tool of that name that this server may run, if any.
const Tool* lookup(std::string_view name, bool read_only);
// The arguments unchanged, or the first problem with them.
base::Result<const json::Json*> validate(const Tool& tool, const json::Json& arguments);

}  // namespace tarvex_mcp::tools
