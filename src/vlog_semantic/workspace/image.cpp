#include "vlog_semantic/workspace/image.hpp"

namespace vlog_semantic::workspace::image {
namespace {

template <class Number>
void put(std::string& bytes, Number value) {
  for (std::size_t byte = 0; byte < sizeof(Number); ++byte) bytes += static_cast<char>(value >> (8 * byte) & 0xff);
}

template <class Number>
Number get(std::string_view bytes) {
  Number value = 0;
  for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
    value |= static_cast<Number>(static_cast<unsigned char>(bytes[byte])) << (8 * byte);
  }
  return value;
}

}  // namespace

void Writer::u32(std::uint32_t value) { put(bytes, value); }

void Writer::u64(std::uint64_t value) { put(bytes, value); }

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

std::uint32_t Reader::u32() {
  const std::string_view bytes = take(4);
  return failed_ ? 0 : get<std::uint32_t>(bytes);
}

std::uint64_t Reader::u64() {
  const std::string_view bytes = take(8);
  return failed_ ? 0 : get<std::uint64_t>(bytes);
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
