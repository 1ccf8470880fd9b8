#include "tarvex_server/protocol/option_value.hpp"

#include <limits>

#include <fmt/core.h>

#include "base/text.hpp"

namespace tarvex_server::protocol {

std::optional<vlog_linter::OptionValue> option_value(const json::Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_string()) return value.get<std::string>();
  if (value.is_array()) {
    std::vector<std::string> texts;
    for (const json::Json& element : value) {
      if (!element.is_string()) return std::nullopt;
      texts.push_back(element.get<std::string>());
    }
    return texts;
  }
  return std::nullopt;
}

std::string refused_option_value(std::string_view rule, std::string_view option, const json::Json& value) {
  return fmt::format("tarvex.lint.options.{}.{}: {} is not a boolean, number, string or list of strings; ignored",
                     base::echoed(rule), base::echoed(option), base::echoed(json::write(value)));
}

}  // namespace tarvex_server::protocol
