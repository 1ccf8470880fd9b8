// Whole-line folds of an open document: keyword pairs, block comments, conditional-compilation branches and
// module instantiations with their connection lists. Each leaves the line of its closing token visible, and they nest,
// since an editor drops a fold that crosses another.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarvex_server/state/document.hpp"
#include "vlog_parser/token.hpp"

namespace tarvex_server::features::folding {

enum class Kind : std::uint8_t { Region, Comment };

struct Fold {
  std::uint32_t start_line = 0;
  std::uint32_t end_line = 0;
  Kind kind = Kind::Region;

  friend bool operator==(const Fold&, const Fold&) = default;
};

namespace instances {
// The index of the token that closes the bracket opened at `start`, among tokens that start before `limit`.
std::optional<std::size_t> matching(std::span<const vlog_parser::Token> tokens, std::size_t start, std::uint32_t limit,
                                    std::string_view open, std::string_view close);
}  // namespace instances

std::vector<Fold> scope_and_comment_folds(const state::Document& document);
// The branches' folds, each shortened where it would cross one of `others`, which nest.
std::vector<Fold> branch_folds(const state::Document& document, std::span<const Fold> others);
std::vector<Fold> instance_folds(const state::Document& document, std::span<const Fold> others);
// All three families, stably by start line.
std::vector<Fold> folding_ranges(const state::Document& document);

}  // namespace tarvex_server::features::folding
