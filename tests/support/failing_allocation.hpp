// Running out of memory at a chosen moment. A test binary that links failing_allocation.cpp has its global
// `operator new` replaced by one that counts down while armed and throws `std::bad_alloc` when the count runs out,
// on whichever thread allocates then. The programs as shipped never link it.
#pragma once

#include <cstddef>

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

}  // namespace support
