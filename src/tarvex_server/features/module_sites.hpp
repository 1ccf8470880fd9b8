// Where an open document's selection can move into a new module, and which instantiation at a caret can be
// replaced by its module's body: read from the document's own tree, or from its text on the large-file path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tarvex_server/state/document.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/inline/site.hpp"

namespace tarvex_server::features::module_sites {

std::optional<vlog_refactor::extract::ExtractSite> extract_at(const state::Document& document, std::uint32_t start,
                                                              std::uint32_t end);
// Why a selection of whole items offers no extraction, when one of them may not leave its module.
std::optional<std::string> unmovable_at(const state::Document& document, std::uint32_t start, std::uint32_t end);
// The instantiation at a caret, none where there is none, or why the one there cannot be inlined.
base::Result<std::optional<vlog_refactor::inlining::InlineSite>> inline_at(const state::Document& document,
                                                                           std::uint32_t offset);

}  // namespace tarvex_server::features::module_sites
