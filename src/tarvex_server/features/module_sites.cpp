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

std::optional<vlog_refactor::inlining::InlineSite> inline_at(const state::Document& document, std::uint32_t offset) {
  if (document.large) return vlog_refactor::inlining::inline_site(document.text(), offset);
  return vlog_refactor::inlining::inline_site_in(document.source.items, document.parse_diagnostics.size(),
                                                 document.text(), offset);
}

}  // namespace tarvex_server::features::module_sites
