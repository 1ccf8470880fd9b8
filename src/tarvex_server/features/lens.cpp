#include "tarvex_server/features/lens.hpp"

#include <fmt/format.h>

namespace tarvex_server::features::lens {

std::optional<std::vector<Lens>> lenses(const state::Workspace& workspace, std::string_view uri) {
  const state::Document* document = workspace.document(uri);
  if (!document) return std::nullopt;
  std::vector<std::string> names;
  std::vector<hierarchy::ProtocolRange> ranges;
  const hierarchy::TextView view{document->text(), &document->line_index};
  for (const auto& unit : vlog_semantic::instantiations::collect(document->source.items)) {
    const vlog_parser::TextRange name = unit.decl->name.range;
    if (name.empty()) continue;
    names.emplace_back(unit.decl->name.text);
    ranges.push_back({view.at(name.start), view.at(name.end)});
  }
  const std::vector<std::vector<hierarchy::IncomingCall>> calls = hierarchy::callers_of_each(workspace, names);
  std::vector<Lens> found;
  for (std::size_t at = 0; at < names.size(); ++at) {
    std::size_t sites = 0;
    for (const hierarchy::IncomingCall& call : calls[at]) sites += call.ranges.size();
    if (sites == 0) {
      found.push_back({ranges[at], "no instantiations", "", std::nullopt});
    } else {
      found.push_back({ranges[at],
                       sites == 1 ? std::string("1 instantiation") : fmt::format("{} instantiations", sites),
                       std::string(ShowInstantiations), names[at]});
    }
  }
  return found;
}

std::vector<Location> sites_of(const std::vector<hierarchy::IncomingCall>& calls) {
  std::vector<Location> locations;
  for (const hierarchy::IncomingCall& call : calls) {
    for (const hierarchy::ProtocolRange& range : call.ranges)
      locations.push_back({call.from.uri, range.start, range.end});
  }
  return locations;
}

std::vector<Location> instantiations_of(const state::Workspace& workspace, const std::string& name) {
  const std::string names[] = {name};
  return sites_of(hierarchy::callers_of_each(workspace, names).front());
}

}  // namespace tarvex_server::features::lens
