// Signature help for a module instantiation: which parameter or port list the caret is in, found from tokens
// alone, and the instantiated module's entries with the one being written marked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarvex_server/state/workspace.hpp"

namespace tarvex_server::features::signature {

struct EnclosingList {
  std::string_view module;
  std::size_t open = 0;  // the index of the list's `(`
  bool port_list = false;
};

// The innermost open `(` before the offset that opens `m #(`, `m u (` or `m #(...) u (`.
std::optional<EnclosingList> enclosing_list(const vlog_parser::TokenList& tokens, std::uint32_t offset);

struct Signature {
  std::string label;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> parameters;  // UTF-16 offsets into the label
  std::optional<std::string> documentation;
  std::optional<std::uint32_t> active;
};

std::optional<Signature> help(const state::Workspace& workspace, const state::Document& document, std::uint32_t offset);

}  // namespace tarvex_server::features::signature
