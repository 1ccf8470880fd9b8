#include "tarvex/check/assumed.hpp"

#include <algorithm>

#include "vlog_linter/syntax.hpp"

namespace tarvex {

bool Assumed::mentioned_elsewhere(std::string_view name) const {
  mentioned_.emplace_back(name);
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

bool Assumed::declares_or_unknown(std::string_view module,
                                  std::vector<std::string> vlog_linter::ModuleInterface::* list,
                                  std::string_view name) const {
  declared_.push_back({std::string(module), list, std::string(name)});
  return true;
}

bool Assumed::hold(const Census& census, const Elsewhere& elsewhere) const {
  if (unanswered_) return false;
  if (asked_inclusion_ && elsewhere.included_after_unknown_import()) return false;
  const auto mentioned = [&](const std::string& name) { return elsewhere.mentioned_elsewhere(name); };
  if (!std::ranges::all_of(mentioned_, mentioned)) return false;
  return std::ranges::all_of(declared_, [&](const Connection& connection) {
    const vlog_linter::ModuleInterface* interface = census.find_interface(connection.module);
    return !interface || std::ranges::any_of(interface->*connection.list, [&](const std::string& declared) {
      return vlog_linter::unescaped(declared) == connection.name;
    });
  });
}

}  // namespace tarvex
