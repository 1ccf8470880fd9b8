#include "tarvex/check/assumed.hpp"

#include <algorithm>

#include "vlog_linter/syntax.hpp"

namespace tarvex {
namespace {

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace

bool Assumed::mentioned_elsewhere(std::string_view name) const {
  mentioned_.append(name).push_back('\n');
  return true;
}

std::optional<vlog_linter::ModuleInterface> Assumed::module_interface(std::string_view /*name*/) const {
  unanswered_ = true;
  return std::nullopt;
}

vlog_semantic::imports::Exports Assumed::package_exports(std::string_view /*name*/) const {
  unanswered_ = true;
  return {};
}

bool Assumed::included_after_unknown_import() const {
  asked_inclusion_ = true;
  return false;
}

bool Assumed::declares_or_unknown(std::string_view module, List list, std::string_view name) const {
  auto asked = std::ranges::find(asked_, list, &Asked::list);
  if (asked == asked_.end()) asked = asked_.insert(asked_.end(), {.list = list});
  asked->connections.append(module).append(" ").append(name).push_back('\n');
  return true;
}

bool Assumed::hold(const Census& census, const Elsewhere& elsewhere) const {
  if (unanswered_) return false;
  if (asked_inclusion_ && elsewhere.included_after_unknown_import()) return false;
  const auto mentioned = [&](std::string_view name) { return elsewhere.mentioned_elsewhere(name); };
  if (!std::ranges::all_of(lines_of(mentioned_), mentioned)) return false;
  return std::ranges::all_of(asked_, [&](const Asked& asked) {
    return std::ranges::all_of(lines_of(asked.connections), [&](std::string_view line) {
      const std::size_t blank = line.rfind(' ');
      const std::string_view name = line.substr(blank + 1);
      const vlog_linter::ModuleInterface* interface = census.find_interface(line.substr(0, blank));
      return !interface || std::ranges::any_of(interface->*asked.list, [&](const std::string& declared) {
        return vlog_linter::unescaped(declared) == name;
      });
    });
  });
}

}  // namespace tarvex
