// How the project's paths are shown: relative to the first root that holds them, with "/" between components.
#pragma once

#include "tarvex_core/roots.hpp"

namespace tarvex_mcp::project {

using tarvex_core::relative;
using tarvex_core::root_of;

}  // namespace tarvex_mcp::project
