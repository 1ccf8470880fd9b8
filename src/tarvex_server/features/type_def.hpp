// Go-to-type-definition: from a name to the declaration of the type that its declaration names. This finds the
// type's name inside the declaration; the definition of that name is then found like any other.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarvex_server/state/document.hpp"
#include "vlog_parser/ast.hpp"

namespace tarvex_server::features::type_def {

// What a declaration says of its type: the type as written, empty for a keyword or implicit type, and the part
// of the text that belongs to that type's declaration.
struct Site {
  std::string_view type;
  vlog_parser::TextRange range;
};

// The declaration holding the offset, innermost first found; none outside every declaration.
std::optional<Site> site_at(const vlog_parser::ast::List<vlog_parser::ast::Item>& items, std::uint32_t offset);
// The reference inside the declaration that names its type.
std::optional<vlog_parser::TextRange> type_span(const vlog_semantic::Semantics& semantics, const Site& site);
// The type name that stands for the caret's type, which the caller has moved onto a name.
std::optional<vlog_parser::TextRange> type_name(const state::Document& document, std::uint32_t offset);

}  // namespace tarvex_server::features::type_def
