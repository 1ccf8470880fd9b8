#include "tarvex_server/handlers/same_file.hpp"

#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/same_file.hpp"
#include "tarvex_server/protocol/codec.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/positions.hpp"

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
  return server::Positions(document.text(), document.line_index).offset(position->line, position->character);
}

bool answered_by_the_buffer(const state::Document& document, std::string_view method, const server::Json& params) {
  if (method == "tarvex/scopePairs" || method == "textDocument/foldingRange" ||
      method == "textDocument/documentSymbol" || method == "textDocument/selectionRange" ||
      method == "textDocument/linkedEditingRange")
    return true;
  if (method == "textDocument/hover") return at_name(document, params, features::same_file::hover_here);
  if (method == "textDocument/definition") return at_name(document, params, features::same_file::defined_here);
  if (method == "textDocument/typeDefinition") return at_name(document, params, features::same_file::type_defined_here);
  if (method == "textDocument/references") return at_name(document, params, features::same_file::cannot_leave);
  if (method == "textDocument/documentHighlight") return at_name(document, params, features::same_file::highlight_here);
  if (method == "textDocument/prepareRename") return at_name(document, params, features::same_file::renamed_here);
  return false;
}

bool always(const state::Document&, const server::Json&) { return true; }
bool definition(const state::Document& document, const server::Json& params) {
  return answered_by_the_buffer(document, "textDocument/definition", params);
}
bool type_definition(const state::Document& document, const server::Json& params) {
  return answered_by_the_buffer(document, "textDocument/typeDefinition", params);
}
bool references(const state::Document& document, const server::Json& params) {
  return answered_by_the_buffer(document, "textDocument/references", params);
}
bool highlight(const state::Document& document, const server::Json& params) {
  return answered_by_the_buffer(document, "textDocument/documentHighlight", params);
}
bool hover(const state::Document& document, const server::Json& params) {
  return answered_by_the_buffer(document, "textDocument/hover", params);
}

}  // namespace tarvex_server::handlers::same_file
