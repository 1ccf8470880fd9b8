#include "tarvex_server/handlers/same_file.hpp"

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/same_file.hpp"
#include "tarvex_server/protocol/codec.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/protocol/records.hpp"

namespace tarvex_server::handlers::same_file {
namespace {

using Test = bool (*)(const state::Document&, std::uint32_t);

// The rule at the caret, moved onto the name it touches; no caret: no.
bool at_name(const state::Document& document, const server::Json& params, Test test) {
  const std::optional<std::uint32_t> caret = at_caret(document, params);
  return caret && test(document, features::caret::symbol_offset(document.text(), *caret));
}

}  // namespace

std::optional<std::uint32_t> at_caret(const state::Document& document, const server::Json& params) {
  if (!params.is_object() || !params.contains("position")) return std::nullopt;
  const auto position = protocol::codec::read<protocol::Position>(params.at("position"));
  if (!position) return std::nullopt;
  return protocol::Positions(document.text(), document.line_index).offset(position->line, position->character);
}

bool always(const state::Document&, const server::Json&) { return true; }
bool never(const state::Document&, const server::Json&) { return false; }
bool definition(const state::Document& document, const server::Json& params) {
  return at_name(document, params, features::same_file::defined_here);
}
bool type_definition(const state::Document& document, const server::Json& params) {
  return at_name(document, params, features::same_file::type_defined_here);
}
bool references(const state::Document& document, const server::Json& params) {
  return at_name(document, params, features::same_file::cannot_leave);
}
bool highlight(const state::Document& document, const server::Json& params) {
  return at_name(document, params, features::same_file::highlight_here);
}
bool hover(const state::Document& document, const server::Json& params) {
  return at_name(document, params, features::same_file::hover_here);
}
bool rename(const state::Document& document, const server::Json& params) {
  return at_name(document, params, features::same_file::renamed_here);
}

}  // namespace tarvex_server::handlers::same_file
