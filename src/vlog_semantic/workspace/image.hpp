// The binary form in which an index writes out what resolving its references gave: little-endian integers and
// texts preceded by their length. A reader that meets the end too early, or a number out of its range, fails from
// then on instead of reading past the bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vlog_semantic::workspace::image {

namespace little_endian {

template <class Number>
Number from_native(Number value) {
  if constexpr (std::endian::native == std::endian::big) return std::byteswap(value);
  return value;
}

}  // namespace little_endian

class Writer {
 public:
  void u8(std::uint8_t value) { put(value); }
  void u32(std::uint32_t value) { put(value); }
  void u64(std::uint64_t value) { put(value); }
  void text(std::string_view value);
  // A text that `write` writes in place, read back as `text` reads it.
  template <class Write>
  void piece(Write write) {
    const std::size_t at = bytes.size();
    u32(0);
    write();
    const auto length =
        little_endian::from_native(static_cast<std::uint32_t>(bytes.size() - at - sizeof(std::uint32_t)));
    std::memcpy(bytes.data() + at, &length, sizeof length);
  }

  std::string bytes;

 private:
  template <class Number>
  void put(Number value) {
    value = little_endian::from_native(value);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::uint8_t u8() { return get<std::uint8_t>(); }
  std::uint32_t u32() { return get<std::uint32_t>(); }
  std::uint64_t u64() { return get<std::uint64_t>(); }
  std::string_view text() { return take(u32()); }
  // The next `size` bytes as they stand.
  std::string_view bytes(std::size_t size) { return take(size); }
  // A count of things of at least `least_bytes` each, so that a damaged count cannot ask for more than is there.
  std::uint32_t count(std::size_t least_bytes) {
    const std::uint32_t value = u32();
    if (least_bytes > 0 && value > rest_.size() / least_bytes) failed_ = true;
    return failed_ ? 0 : value;
  }
  // A number below `end`.
  std::uint32_t below(std::uint32_t end) {
    const std::uint32_t value = u32();
    if (value >= end) failed_ = true;
    return failed_ ? 0 : value;
  }

  // For what the bytes say but cannot be, such as an empty list where none is.
  void fail() { failed_ = true; }
  bool failed() const { return failed_; }
  // Whether every byte was read and nothing failed.
  bool done() const { return !failed_ && rest_.empty(); }
  // Whether there is more to read.
  bool more() const { return !failed_ && !rest_.empty(); }

 private:
  std::string_view take(std::size_t size) {
    if (failed_ || rest_.size() < size) {
      failed_ = true;
      return {};
    }
    const std::string_view taken = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return taken;
  }

  template <class Number>
  Number get() {
    if (failed_ || rest_.size() < sizeof(Number)) {
      failed_ = true;
      return 0;
    }
    Number value;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return little_endian::from_native(value);
  }

  std::string_view rest_;
  bool failed_ = false;
};

}  // namespace vlog_semantic::workspace::image
