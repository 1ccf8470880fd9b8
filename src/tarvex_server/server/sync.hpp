// Applying the editor's content changes to a buffer's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex_server/protocol/positions.hpp"

namespace tarvex_server::server {

struct ContentChange {
  std::optional<protocol::Utf16Range> range;  // none: the text replaces the whole buffer
  std::string text;
};

struct Applied {
  std::string text;
  // Just after the text inserted by the last change, when that was a ranged one.
  std::optional<std::uint32_t> end_of_last_edit;
};

// Each change's positions refer to the text left by the changes before it; a range outside the text is clamped.
Applied apply_changes_at(std::string_view base, const std::vector<ContentChange>& changes);

}  // namespace tarvex_server::server
