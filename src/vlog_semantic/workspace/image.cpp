#include "vlog_semantic/workspace/image.hpp"

namespace vlog_semantic::workspace::image {

void Writer::text(std::string_view value) {
  u32(static_cast<std::uint32_t>(value.size()));
  bytes += value;
}

}  // namespace vlog_semantic::workspace::image
