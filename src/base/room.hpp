// A block of memory from the system allocator, owned and not yet typed.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace base {

// Where rooms come from: `std::malloc` and `std::realloc`, which give null when memory runs out. A test can have
// them refuse too, as memory that runs out under the large structures, which take theirs here, would.
void* allocate_room(std::size_t size);
void* reallocate_room(void* data, std::size_t size);
// While set, a request for which `refuses` answers true gets null. Only tests set it.
using RoomRefusal = bool (*)(std::size_t size);
void refuse_rooms(RoomRefusal refuses);

// Passes memory that one large structure has touched on to the next one, such as the tree of a text to the tokens of
// its formatted output: fresh pages cost a fault each, and a large file touches tens of thousands of them.
// Arena blocks and token lists both live in rooms, from `std::malloc`.
class Room {
 public:
  Room() = default;
  Room(void* data, std::size_t size) : data_(data), size_(size) {}
  Room(Room&& other) noexcept : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Room& operator=(Room&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~Room() { std::free(data_); }

  void* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return !data_; }

  // The new owner frees it with `std::free`.
  void* release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace base
