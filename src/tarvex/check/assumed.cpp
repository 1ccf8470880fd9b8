#include "tarvex/check/assumed.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/function_ref.hpp"
#include "base/text.hpp"
#include "vlog_linter/syntax.hpp"

namespace tarvex {
namespace {

// Calls `take` with each line of `text`, a line break ending each, while it says yes.
bool all_lines(std::string_view text, base::FunctionRef<bool(std::string_view)> take) {
  for (std::optional<std::string_view> rest = text; rest && !rest->empty();) {
    if (!take(base::take_piece(rest, "\n"))) return false;
  }
  return true;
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

bool Assumed::included_in_class() const {
  asked_class_ = true;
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
  if (asked_class_ && elsewhere.included_in_class()) return false;
  const auto mentioned = [&](std::string_view name) { return elsewhere.mentioned_elsewhere(name); };
  if (!all_lines(mentioned_, mentioned)) return false;
  return std::ranges::all_of(asked_, [&](const Asked& asked) {
    // A file of many instances asks of the same few modules again and again: each module's names are gathered
    // once, none for a module the census does not know.
    std::unordered_map<std::string_view, std::optional<std::unordered_set<std::string_view>>> declared;
    const auto names_of = [&](std::string_view module) -> const std::optional<std::unordered_set<std::string_view>>& {
      auto [found, first] = declared.try_emplace(module);
      if (!first) return found->second;
      if (const vlog_linter::ModuleInterface* interface = census.find_interface(module)) {
        auto& names = found->second.emplace();
        for (const std::string& name : interface->*asked.list) names.insert(vlog_linter::unescaped(name));
      }
      return found->second;
    };
    return all_lines(asked.connections, [&](std::string_view line) {
      const std::size_t blank = line.rfind(' ');
      const auto& names = names_of(line.substr(0, blank));
      return !names || names->contains(line.substr(blank + 1));
    });
  });
}

}  // namespace tarvex
