#include "base/result.hpp"

#include <stdexcept>

namespace base {

void throw_broken_invariant(const char* what) { throw std::logic_error(what); }

}  // namespace base
