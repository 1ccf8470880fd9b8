// Byte streams for tests: input delivered in pieces of chosen sizes, and output kept in memory.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarvex_server/protocol/framing.hpp"

namespace tarvex_server::protocol {

// Each read gives at most the next of `pieces` bytes (none of them 0); once they are used up, whatever the reader
// asks for.
class ChunkedSource : public ByteSource {
 public:
  ChunkedSource(std::string input, std::vector<std::size_t> pieces)
      : input_(std::move(input)), pieces_(std::move(pieces)) {}

  base::Result<std::size_t> read(std::span<char> buffer) override {
    largest_read_ = std::max(largest_read_, buffer.size());
    std::size_t size = std::min(buffer.size(), input_.size() - at_);
    if (next_piece_ < pieces_.size()) size = std::min(size, pieces_[next_piece_++]);
    std::copy_n(input_.data() + at_, size, buffer.data());
    at_ += size;
    return size;
  }

  std::size_t largest_read() const { return largest_read_; }

 private:
  std::string input_;
  std::vector<std::size_t> pieces_;
  std::size_t next_piece_ = 0;
  std::size_t at_ = 0;
  std::size_t largest_read_ = 0;
};

// What was written, shared with the test, since the writer owns its sink and drops it when it ends.
struct Written {
  std::mutex mutex;
  std::string bytes;
  bool failing = false;

  std::string text() {
    std::lock_guard lock(mutex);
    return bytes;
  }
};

class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::shared_ptr<Written> written) : written_(std::move(written)) {}

  base::Result<void> write(std::string_view bytes) override {
    std::lock_guard lock(written_->mutex);
    if (written_->failing) return base::fail(std::string("Broken pipe"));
    written_->bytes += bytes;
    return {};
  }

 private:
  std::shared_ptr<Written> written_;
};

}  // namespace tarvex_server::protocol
