// The binary form in which an index writes out what resolving its references gave: little-endian integers and
// texts preceded by their length. A reader that meets the end too early, or a number out of its range, fails from
// then on instead of reading past the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vlog_semantic::workspace::image {

class Writer {
 public:
  void u32(std::uint32_t value);
  void u64(std::uint64_t value);
  void text(std::string_view value);

  std::string bytes;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}

  std::uint32_t u32();
  std::uint64_t u64();
  std::string_view text();
  // A count of things of at least `least_bytes` each, so that a damaged count cannot ask for more than is there.
  std::uint32_t count(std::size_t least_bytes);
  // A number below `end`.
  std::uint32_t below(std::uint32_t end);

  bool failed() const { return failed_; }
  // Whether every byte was read and nothing failed.
  bool done() const { return !failed_ && rest_.empty(); }

 private:
  std::string_view take(std::size_t size);

  std::string_view rest_;
  bool failed_ = false;
};

}  // namespace vlog_semantic::workspace::image
