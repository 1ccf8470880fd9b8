// What a design unit offers its users: where it is declared, and the parameters and ports an instantiation would
// connect (with an interface's modports), or a package's or class's members (with a class's base).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_mcp::project {
class Project;
}

namespace tarvex_mcp::tools::interface {

struct Found {
  base::Path path;
  vlog_semantic::workspace::Def def;
};

// The modules, interfaces, packages and classes of that name (`pkg::cls` for a class in a package), in the index's
// order, whose files the index still holds.
std::vector<Found> candidates(const project::Project& project, std::string_view name);

// The base class named by the `extends` of the class declared at that name range.
std::optional<std::string> class_base(read_item::Items items, std::uint32_t start, std::uint32_t end);

// A name that several units share, with where each is declared; the one asking says how to narrow it.
struct Several {
  std::string name;
  std::vector<std::string> sites;  // `file:line`
};

// Why a name gives no outline: a sentence, or the units that share it.
using Refused = std::variant<std::string, Several>;

// The outline lines, or why there are none. `name` is trimmed.
base::Result<std::vector<std::string>, Refused> unit_outline(project::Project& project, std::string_view name);

}  // namespace tarvex_mcp::tools::interface
