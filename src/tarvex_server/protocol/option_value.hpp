// One value of the client setting `tarvex.lint.options.<rule>.<option>`, as a rule option.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "vlog_linter/options.hpp"

namespace tarvex_server::protocol {

// A boolean, an integer within 64 signed bits, a string, or an array of strings only. None for anything else:
// a fraction, a larger integer, null, an object, or an array with one element that is no string.
std::optional<vlog_linter::OptionValue> option_value(const json::Json& value);

// The settings problem for a refused value.
std::string refused_option_value(std::string_view rule, std::string_view option, const json::Json& value);

}  // namespace tarvex_server::protocol
