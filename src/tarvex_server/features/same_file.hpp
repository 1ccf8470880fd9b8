// Whether a read-only question about a name can be answered from its document alone, so that it need not wait
// for a rescan or for earlier messages. Each test is a bisection of the document's own tables; none reads another
// file or the index.
#pragma once

#include <cstdint>

#include "tarvex_server/state/document.hpp"

namespace tarvex_server::features::same_file {

// Go-to-definition at the offset stays in this file.
bool defined_here(const state::Document& document, std::uint32_t offset);
// Go-to-type-definition at the offset stays in this file.
bool type_defined_here(const state::Document& document, std::uint32_t offset);
// Every reference of the symbol at the offset lies in this file.
bool cannot_leave(const state::Document& document, std::uint32_t offset);
// The hover card at the offset shows nothing of another file.
bool hover_here(const state::Document& document, std::uint32_t offset);
// The highlights at the offset are this file's.
bool highlight_here(const state::Document& document, std::uint32_t offset);
// Renaming the symbol at the offset touches nothing outside this file.
bool renamed_here(const state::Document& document, std::uint32_t offset);

}  // namespace tarvex_server::features::same_file
