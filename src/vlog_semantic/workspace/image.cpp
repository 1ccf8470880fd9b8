#include "vlog_semantic/workspace/image.hpp"

namespace vlog_semantic::workspace::image {

void Writer::text(std::string_view value) {
  u32(static_cast<std::uint32_t>(value.size()));
  bytes += value;
}

std::string_view Reader::take(std::size_t size) {
  if (failed_ || rest_.size() < size) {
    failed_ = true;
    return {};
  }
  const std::string_view taken = rest_.substr(0, size);
  rest_.remove_prefix(size);
  return taken;
}

std::string_view Reader::text() { return take(u32()); }

std::uint32_t Reader::count(std::size_t least_bytes) {
  const std::uint32_t value = u32();
  if (least_bytes > 0 && value > rest_.size() / least_bytes) failed_ = true;
  return failed_ ? 0 : value;
}

std::uint32_t Reader::below(std::uint32_t end) {
  const std::uint32_t value = u32();
  if (value >= end) failed_ = true;
  return failed_ ? 0 : value;
}

}  // namespace vlog_semantic::workspace::image
