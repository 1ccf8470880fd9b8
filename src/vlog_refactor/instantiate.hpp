// Writing instantiations of a module.
#pragma once

#include <string_view>

namespace vlog_refactor::instantiate {

// An escaped identifier ends only at white space: `\bus[0] (` needs the blank before its parenthesis.
constexpr bool ends_escaped(std::string_view name) { return name.starts_with('\\'); }

}  // namespace vlog_refactor::instantiate
