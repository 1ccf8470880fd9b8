#include "tarvex_server/features/lint_pull.hpp"

namespace tarvex_server::features::lint_pull {

std::string result_id(std::uint64_t generation) { return std::to_string(generation); }

}  // namespace tarvex_server::features::lint_pull
