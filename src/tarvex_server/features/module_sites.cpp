#include "tarvex_server/features/module_sites.hpp"

namespace tarvex_server::features::module_sites {

std::optional<vlog_refactor::extract::ExtractSite> extract_at(const state::Document& document, std::uint32_t start,
                                                              std::uint32_t end) {
  if (document.large) return vlog_refactor::extract::extract_site(document.text(), start, end);
  return vlog_refactor::extract::extract_site_in(document.source.items, document.source.fragment, document.text(),
                                                 start, end);
}

std::optional<std::string> unmovable_at(const state::Document& document, std::uint32_t start, std::uint32_t end) {
  if (document.large) return vlog_refactor::extract::unmovable_at(document.text(), start, end);
  return vlog_refactor::extract::unmovable_in(document.source.items, document.source.fragment, document.text(), start,
                                              end);
}

base::Result<std::optional<vlog_refactor::inlining::InlineSite>> inline_at(const state::Document& document,
                                                                           std::uint32_t offset) {
  // Named by its file name, as the inlining's own sentences name it.
  const std::string shown = document.path ? vlog_refactor::scope::display(*document.path) : "?";
  if (document.large) return vlog_refactor::inlining::inline_site(document.text(), offset, shown);
  return vlog_refactor::inlining::inline_site_in(document.source.items, document.parse_diagnostics, document.text(),
                                                 offset, shown);
}

}  // namespace tarvex_server::features::module_sites
