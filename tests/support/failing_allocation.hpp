// Running out of memory at a chosen moment. A test binary that links failing_allocation.cpp has its global
// `operator new` replaced by one that fails while armed, on whichever thread allocates then. The programs as shipped
// never link it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace support {

// While it lives, the `count`-th allocation from now on of at least `least` bytes throws, once.
//
// A JSON value allocates as it is destroyed, inside a destructor that may not throw; a test of code that builds
// JSON leaves out the small allocations that this takes, which would end the process wherever they failed.
class FailingAllocation {
 public:
  explicit FailingAllocation(std::size_t count, std::size_t least = 0);
  FailingAllocation(const FailingAllocation&) = delete;
  ~FailingAllocation();

  // Whether the allocation failed by now.
  bool failed() const;
};

// While it lives, each allocation of at least `least` bytes, on any thread, by `operator new` or for a room, fails
// with a chance of one in `one_in`, as memory that runs out while several threads work does. The same seed fails the
// same allocations of a run on one thread; on several, which ones fail follows the order in which the threads allocate.
class RandomlyFailingAllocation {
 public:
  RandomlyFailingAllocation(std::uint64_t seed, std::uint32_t one_in, std::size_t least = 0);
  RandomlyFailingAllocation(const RandomlyFailingAllocation&) = delete;
  ~RandomlyFailingAllocation();

  // How many allocations failed by now.
  std::size_t failures() const;
};

}  // namespace support
