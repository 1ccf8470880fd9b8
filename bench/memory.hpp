// The memory that work under measure holds: the bytes of the blocks it has taken from the allocator and not given
// back, counted at every `new` and `delete` of this process, whichever thread makes them. Unlike resident memory it
// does not depend on what the allocator kept of earlier work or on how it lays the blocks out, so two runs of the
// same work read alike.
#pragma once

#include <cstdint>

namespace bench {

// Counts while it lives; one at a time.
class HeldMemory {
 public:
  HeldMemory();
  ~HeldMemory();
  HeldMemory(const HeldMemory&) = delete;
  HeldMemory& operator=(const HeldMemory&) = delete;

  // Held now beyond what was held when counting started; less than nothing if older blocks were given back.
  double bytes() const;
  // The most held at any moment since counting started, or since `restart_peak`.
  double peak_bytes() const;
  void restart_peak();
};

}  // namespace bench
