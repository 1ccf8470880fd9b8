// Problems of a project's lint configuration: found while it is gathered, and told once for each configuration.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "tarvex_core/config.hpp"

namespace tarvex_server::features::lint_project {

struct ConfigProblems {
  std::vector<std::string> messages;
  std::optional<base::Path> config;  // none for the defaults
  std::uint64_t fingerprint = 0;     // of the configuration's own lint settings
};

// What the configuration itself says about linting: its lists and its raw rule options. Editor settings and the
// texts of waiver files are no part of it.
std::uint64_t fingerprint(const tarvex_core::FileConfig& config);

// How the server logs a problem: "tarvex: {}; ignored".
std::string warning(std::string_view problem);

// What has been told of each configuration since it last changed. It lives as long as the server.
class ProblemLog {
 public:
  // The problems of a run that were not told before, now taken as told.
  std::vector<std::string> unsaid(const ConfigProblems& problems);

 private:
  struct Said {
    std::uint64_t fingerprint = 0;
    std::set<std::string, std::less<>> said;
  };

  std::map<base::Path, Said> by_config_;
};

}  // namespace tarvex_server::features::lint_project
