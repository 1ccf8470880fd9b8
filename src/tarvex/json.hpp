#pragma once

#include <string>
#include <string_view>

namespace tarvex::json {

// The string literal for a valid UTF-8 text, with its quotes.
std::string quote(std::string_view text);

}  // namespace tarvex::json
