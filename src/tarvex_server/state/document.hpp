// One open editor buffer, analysed: its text with everything that the features read of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "tarvex_server/state/keyword_pairs.hpp"
#include "tarvex_server/state/lint_slot.hpp"
#include "vlog_formatter/fence.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/external.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::state {

using vlog_semantic::workspace::WorkspaceIndex;

// Milliseconds spent in each stage of an analysis, for the server's request trace.
struct AnalysisTimes {
  double lex = 0;
  double parse = 0;
  double defines = 0;
  double analyze = 0;
  double external = 0;
  double lines = 0;
  std::uint64_t documents = 0;
};

// A document is never edited: new text makes a new one. Tokens, tree and model all point into one shared block of
// text, so a document can be moved freely. Only the external resolutions, the lint slot, the fence cache and the
// version change between replacements.
class Document {
 public:
  static constexpr std::int64_t NoVersion = std::numeric_limits<std::int64_t>::max();

  // Lexes, parses tolerantly, collects the defines, analyses and resolves against the index. Never fails: a text
  // that does not lex has no tokens and one parse diagnostic with the lexing message.
  static Document analysed(std::optional<base::Path> path, std::string text, const WorkspaceIndex& index,
                           AnalysisTimes* times = nullptr);
  // For a buffer too large to analyse: the real text and lines, and the analysis of an empty text.
  static Document large_file(std::optional<base::Path> path, std::string text);

  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;

  // Resolves the references that the file does not declare again, after the index changed, and empties the lint slot.
  void refresh_overlay(const WorkspaceIndex& index);

  std::string_view text() const { return text_->text; }
  // The format-off regions, computed on first demand.
  const std::vector<vlog_formatter::fence::Region>& fences() const;
  // Whether `fences` answers from its memo.
  bool has_fences() const { return fences_ != nullptr; }
  // The keyword pairs of the tokens, matched on first demand and then kept for this version of the text.
  const pairs::ScopeAnalysis& keyword_pairs() const;
  // The digest of this text under the path, as the index takes it: made on first demand, then kept for this version
  // of the text while the path stays the same.
  const vlog_semantic::workspace::FileFacts& facts(const base::Path& path) const;

  std::optional<base::Path> path;  // none for a URI that is no file: such a document is never found by path
  vlog_parser::LineIndex line_index;
  vlog_parser::TokenList tokens;  // none when the text does not lex
  vlog_parser::ast::SourceFile source;
  std::vector<vlog_parser::ParseDiagnostic> parse_diagnostics;
  vlog_semantic::Semantics semantics;
  vlog_parser::DefineTable defines;
  vlog_semantic::workspace::ExternalResolutions external;
  LintSlot lint;
  std::int64_t version = NoVersion;  // the client's, as last copied from the server's table
  bool large = false;                // on the large-file path: nothing here is analysed
  bool colours_moved = false;        // the external resolutions changed what semantic colouring shows

 private:
  Document(std::optional<base::Path> path, std::shared_ptr<const vlog_parser::SourceText> text,
           vlog_parser::TokenList tokens, vlog_parser::TolerantParse parse);

  // The buffer. The tree shares it, except on the large-file path, where the tree is that of an empty text.
  std::shared_ptr<const vlog_parser::SourceText> text_;
  mutable std::shared_ptr<const std::vector<vlog_formatter::fence::Region>> fences_;
  mutable std::shared_ptr<const pairs::ScopeAnalysis> keyword_pairs_;
  mutable std::shared_ptr<const vlog_semantic::workspace::FileFacts> facts_;
};

// The number of tokens that start before the offset: the first that starts at or after it.
std::size_t first_token_from(std::span<const vlog_parser::Token> tokens, std::uint32_t offset);

}  // namespace tarvex_server::state
