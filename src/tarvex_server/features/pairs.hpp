// Opening and closing keywords matched over a token list alone, so that half-typed text still shows its blocks.
// The analysis itself belongs to the document (`Document::keyword_pairs`); these are the answers drawn from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/keyword_pairs.hpp"
#include "vlog_parser/line_index.hpp"

namespace tarvex_server::features::pairs {

using state::pairs::analyze;
using state::pairs::opens_a_scope;
using state::pairs::opens_scope_at;
using state::pairs::Pair;
using state::pairs::Rule;
using state::pairs::rules;
using state::pairs::ScopeAnalysis;
using state::pairs::Unmatched;

struct Highlight {
  vlog_parser::Utf16Position start, end;
};
// The two keywords of the pair whose opener or closer holds the offset, both ends included.
std::optional<std::array<Highlight, 2>> highlights(const state::Document& document, std::uint32_t offset);

struct ScopePairs {
  struct Range {
    vlog_parser::Utf16Position start, end;
  };
  struct Entry {
    Range open, close;
    std::uint32_t depth = 0;
  };
  std::vector<Entry> pairs;
  std::vector<Range> unmatched;
};
// The `begin` and `fork` families only.
ScopePairs scope_pairs(const state::Document& document);

}  // namespace tarvex_server::features::pairs
