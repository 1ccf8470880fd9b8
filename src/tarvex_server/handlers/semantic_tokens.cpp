#include "tarvex_server/handlers/semantic_tokens.hpp"

#include <algorithm>

#include "tarvex_server/features/tokens.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {
namespace {

using server::Json;
using server::TokenData;

constexpr std::size_t Width = 5;  // numbers per token

bool same_token(const TokenData& a, std::size_t i, const TokenData& b, std::size_t j) {
  return std::equal(a.begin() + static_cast<std::ptrdiff_t>(i * Width),
                    a.begin() + static_cast<std::ptrdiff_t>((i + 1) * Width),
                    b.begin() + static_cast<std::ptrdiff_t>(j * Width));
}

// Each number takes ten digits and a comma at most; the result id and the names take the rest.
std::size_t tokens_size(const TokenData& data) { return 11 * data.size() + 64; }

}  // namespace

std::optional<TokenEdit> token_edit(const TokenData& old_data, const TokenData& new_data) {
  const std::size_t old_count = old_data.size() / Width;
  const std::size_t new_count = new_data.size() / Width;
  std::size_t prefix = 0;
  while (prefix < std::min(old_count, new_count) && same_token(old_data, prefix, new_data, prefix)) ++prefix;
  std::size_t suffix = 0;
  while (prefix + suffix < old_count && prefix + suffix < new_count &&
         same_token(old_data, old_count - 1 - suffix, new_data, new_count - 1 - suffix)) {
    ++suffix;
  }
  if (old_count - prefix - suffix == 0 && new_count - prefix - suffix == 0) return std::nullopt;
  const auto from = new_data.begin() + static_cast<std::ptrdiff_t>(prefix * Width);
  const auto to = new_data.begin() + static_cast<std::ptrdiff_t>((new_count - suffix) * Width);
  return TokenEdit{.start = prefix * Width,
                   .delete_count = (old_count - prefix - suffix) * Width,
                   .data = std::vector<std::uint32_t>(from, to)};
}

server::Outcome semantic_tokens_full(const server::View& view, server::Colours& colours,
                                     const SemanticTokensParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  TokenData data = features::tokens::semantic_tokens(*document);
  std::string result_id = colours.remember(uri, data, view.unsettled);
  const std::size_t size = tokens_size(data);
  return protocol::encode_written(protocol::SemanticTokens{.result_id = std::move(result_id), .data = std::move(data)},
                                  size);
}

server::Outcome semantic_tokens_delta(const server::View& view, server::Colours& colours,
                                      const SemanticTokensDeltaParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  TokenData data = features::tokens::semantic_tokens(*document);
  const auto stored = colours.answers.find(uri);
  const bool usable = stored != colours.answers.end() && stored->second.result_id == params.previous_result_id;
  std::vector<protocol::SemanticTokensEdit> edits;
  if (usable) {
    if (std::optional<TokenEdit> edit = token_edit(stored->second.data, data)) {
      edits.push_back({.start = edit->start, .delete_count = edit->delete_count, .data = std::move(edit->data)});
    }
  }
  std::string result_id = colours.remember(uri, data, view.unsettled);
  if (!usable) {
    return protocol::encode_written(
        protocol::SemanticTokens{.result_id = std::move(result_id), .data = std::move(data)});
  }
  return protocol::encode_written(
      protocol::SemanticTokensDelta{.result_id = std::move(result_id), .edits = std::move(edits)});
}

server::Outcome semantic_tokens_range(const server::View& view, server::Colours& colours,
                                      const SemanticTokensRangeParams& params) {
  const std::string& uri = params.text_document.uri.text();
  const state::Document* document = view.workspace.document(uri);
  if (!document) return Json();
  const protocol::Range& range = params.range;
  TokenData data = features::tokens::range_answer(
      *document, {{range.start.line, range.start.character}, {range.end.line, range.end.character}});
  if (view.flags.semantic_tokens_refresh) {
    colours.paint(uri, {range.start.line, range.start.character, range.end.line, range.end.character}, data,
                  view.unsettled);
  }
  const std::size_t size = tokens_size(data);
  return protocol::encode_written(protocol::SemanticTokens{.data = std::move(data)}, size);
}

}  // namespace tarvex_server::handlers
