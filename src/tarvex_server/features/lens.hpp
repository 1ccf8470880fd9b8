// Above every design unit of a document, how often the project instantiates it; the numbers are those of the
// call hierarchy's incoming calls, so the two always agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex_server/features/hierarchy.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::features::lens {

inline constexpr std::string_view ShowInstantiations = "tarvex.showInstantiations";

struct Lens {
  hierarchy::ProtocolRange range;  // of the unit's name
  std::string title;
  std::string command;                  // empty: a title only
  std::optional<std::string> argument;  // the unit's name

  friend bool operator==(const Lens&, const Lens&) = default;
};

// None when the document is not open.
std::optional<std::vector<Lens>> lenses(const state::Workspace& workspace, std::string_view uri);
// One location per instantiation site, grouped by instantiating unit.
std::vector<Location> sites_of(const std::vector<hierarchy::IncomingCall>& calls);
// The result of the command that lists a unit's instantiations.
std::vector<Location> instantiations_of(const state::Workspace& workspace, const std::string& name);

}  // namespace tarvex_server::features::lens
