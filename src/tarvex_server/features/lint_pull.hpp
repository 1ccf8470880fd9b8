// Diagnostics that the editor pulls. A result id is the server's diagnostics generation: it tells the editor
// whether anything was published since it last asked, whichever document it asks about.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"

namespace tarvex_server::features::lint_pull {

// "0", "17": digits only.
inline std::string result_id(std::uint64_t generation) { return std::to_string(generation); }

// `Items` is the whole list of a document's diagnostics.
template <class Items>
struct Report {
  std::string result_id;
  std::optional<Items> items;  // none: unchanged since `result_id`
};

template <class Items>
struct UriReport {
  std::string uri;
  Report<Items> report;
};

struct PreviousId {
  std::string uri;
  std::string value;
};

// `diagnostics_of` is asked only when the editor's id is stale; a document that is not open has none.
template <class Items>
Report<Items> document_report(std::uint64_t generation, const std::optional<std::string>& previous,
                              base::FunctionRef<Items()> diagnostics_of) {
  std::string id = result_id(generation);
  if (previous && *previous == id) return {std::move(id), std::nullopt};
  return {std::move(id), diagnostics_of()};
}

// One report for each open document, in the byte order of their URIs. Ids of documents no longer open are ignored.
template <class Items>
std::vector<UriReport<Items>> workspace_report(std::uint64_t generation, std::vector<std::string> open_uris,
                                               std::span<const PreviousId> previous,
                                               base::FunctionRef<Items(std::string_view uri)> diagnostics_of) {
  const std::string id = result_id(generation);
  std::vector<std::string_view> current;
  for (const PreviousId& entry : previous) {
    if (entry.value == id) current.push_back(entry.uri);
  }
  std::ranges::sort(current);
  std::ranges::sort(open_uris);
  std::vector<UriReport<Items>> reports;
  for (std::string& uri : open_uris) {
    Report<Items> report{id, std::nullopt};
    if (!std::ranges::binary_search(current, std::string_view(uri))) report.items = diagnostics_of(uri);
    reports.push_back({std::move(uri), std::move(report)});
  }
  return reports;
}

}  // namespace tarvex_server::features::lint_pull
