#include "base/version.hpp"

namespace base {

std::string_view version() { return TARVEX_VERSION; }

}  // namespace base
