#include "base/room.hpp"

#include <atomic>

namespace base {
namespace {

std::atomic<RoomRefusal> refusal{nullptr};

bool refused(std::size_t size) {
  const RoomRefusal refuses = refusal.load(std::memory_order_relaxed);
  return refuses && refuses(size);
}

}  // namespace

void* allocate_room(std::size_t size) { return refused(size) ? nullptr : std::malloc(size); }

void* reallocate_room(void* data, std::size_t size) { return refused(size) ? nullptr : std::realloc(data, size); }

void refuse_rooms(RoomRefusal refuses) { refusal.store(refuses); }

}  // namespace base
