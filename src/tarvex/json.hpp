#pragma once

#include <string>
#include <string_view>

namespace tarvex::json {

// The string literal for a valid UTF-8 text, with its quotes.
std::string quote(std::string_view text);

// The `filename` member of an entry, without braces, for a name of any bytes. A name that is not UTF-8 is shown with
// U+FFFD for what is not, and its bytes follow in hexadecimal as `filename_bytes`, so that the file can be found.
std::string filename_member(std::string_view name);

}  // namespace tarvex::json
