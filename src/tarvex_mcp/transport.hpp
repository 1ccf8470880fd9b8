// Standard input read one line at a time, and standard output written one reply at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tarvex_mcp {

class Transport {
 public:
  // The next line without its LF and then one CR; none at the end of input. A last line needs no LF.
  base::Result<std::optional<std::string>> read_line();
  // The whole line, then nothing is held back.
  base::Result<void> write_line(std::string_view line);

 private:
  std::string buffer_;
  std::size_t start_ = 0;  // where the unread bytes of `buffer_` begin
  bool ended_ = false;
};

}  // namespace tarvex_mcp
