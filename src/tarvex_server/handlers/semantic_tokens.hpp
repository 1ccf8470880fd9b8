// textDocument/semanticTokens/full, full/delta and range. Whole-document answers are remembered under a fresh result
// id for the next delta; with a client that can be asked to refresh, range answers are remembered too, so that the
// idle check can tell when the index moved them.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/kept.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct SemanticTokensParams {
  protocol::TextDocumentIdentifier text_document;

  static constexpr std::string_view Name = "SemanticTokensParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &SemanticTokensParams::text_document)};
};

struct SemanticTokensDeltaParams {
  protocol::TextDocumentIdentifier text_document;
  std::string previous_result_id;

  static constexpr std::string_view Name = "SemanticTokensDeltaParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &SemanticTokensDeltaParams::text_document),
                 protocol::codec::field("previousResultId", &SemanticTokensDeltaParams::previous_result_id)};
};

struct SemanticTokensRangeParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Range range;

  static constexpr std::string_view Name = "SemanticTokensRangeParams";
  static constexpr auto Fields =
      std::tuple{protocol::codec::field("textDocument", &SemanticTokensRangeParams::text_document),
                 protocol::codec::field("range", &SemanticTokensRangeParams::range)};
};

// The one edit that turns the old token list into the new one: equal prefix and suffix kept, whole tokens only.
struct TokenEdit {
  std::size_t start = 0;  // in numbers, not tokens
  std::size_t delete_count = 0;
  std::vector<std::uint32_t> data;

  friend bool operator==(const TokenEdit&, const TokenEdit&) = default;
};
std::optional<TokenEdit> token_edit(const server::TokenData& old_data, const server::TokenData& new_data);

server::Outcome semantic_tokens_full(const server::View& view, server::Colours& colours,
                                     const SemanticTokensParams& params);
server::Outcome semantic_tokens_delta(const server::View& view, server::Colours& colours,
                                      const SemanticTokensDeltaParams& params);
server::Outcome semantic_tokens_range(const server::View& view, server::Colours& colours,
                                      const SemanticTokensRangeParams& params);

}  // namespace tarvex_server::handlers
