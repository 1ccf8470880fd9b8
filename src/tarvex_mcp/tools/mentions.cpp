#include "tarvex_mcp/tools/mentions.hpp"

#include <fmt/format.h>

#include "tarvex_mcp/render.hpp"

namespace tarvex_mcp::tools::mentions {

std::vector<std::string> block(const vlog_refactor::drive::mentions::Mentions& mentions) {
  if (mentions.total == 0) return {};
  std::vector<std::string> lines = {"unresolved:"};
  std::vector<render::Site> sites;
  for (const vlog_refactor::drive::mentions::Mention& mention : mentions.listed)
    sites.push_back({mention.file, mention.line});
  for (const std::string& group : render::by_file(sites)) lines.push_back("  " + group);
  if (mentions.total > mentions.listed.size()) {
    lines.push_back(fmt::format("  \u2026 and {} more", mentions.total - mentions.listed.size()));
  }
  return lines;
}

}  // namespace tarvex_mcp::tools::mentions
