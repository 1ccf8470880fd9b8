// Everything the tools need of one file beyond its digest in the index, and the project's cache of recent ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/semantics.hpp"

namespace tarvex_mcp::project::analysis {

// Immutable once built. The tokens hold their own copy of the text, which the tree points into, so an analysis
// may be moved and shared freely.
struct Analysis {
  std::string text;
  vlog_parser::LineIndex line_index;
  vlog_parser::TokenList tokens;  // empty when the text does not lex
  vlog_parser::DefineTable defines;
  vlog_parser::ast::SourceFile file;  // of a tolerant parse
  std::vector<vlog_parser::ParseDiagnostic> errors;
  vlog_semantic::Semantics semantics;

  static std::shared_ptr<const Analysis> of(std::string text);

  // The text between the offsets, or the empty text when they do not mark a piece of it.
  static std::string_view slice(std::string_view text, std::uint32_t start, std::uint32_t end);
  // The first and last 1-based lines of a range.
  std::pair<std::uint32_t, std::uint32_t> line_span(std::uint32_t start, std::uint32_t end) const;
};

// The most recently used analyses, at most one per path, each valid for one content hash.
class Analyses {
 public:
  static constexpr std::size_t Capacity = 16;

  // The cached analysis of the path, when it was made from content of that hash; it becomes the most recent.
  std::shared_ptr<const Analysis> find(const base::Path& path, std::uint64_t hash);
  void insert(base::Path path, std::uint64_t hash, std::shared_ptr<const Analysis> analysis);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    base::Path path;
    std::uint64_t hash;
    std::shared_ptr<const Analysis> analysis;
  };

  std::vector<Entry> entries_;  // least recently used first
};

}  // namespace tarvex_mcp::project::analysis
