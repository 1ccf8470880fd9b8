#include "tarvex_server/handlers/folding.hpp"

#include <vector>

#include "tarvex_server/features/folding.hpp"
#include "tarvex_server/protocol/answers.hpp"

namespace tarvex_server::handlers {

server::Outcome folding_range(const state::Workspace& workspace, const DocumentSymbolParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return server::Json();
  std::vector<protocol::FoldingRange> answer;
  for (const features::folding::Fold& fold : features::folding::folding_ranges(*document)) {
    answer.push_back({.start_line = fold.start_line,
                      .end_line = fold.end_line,
                      .kind = fold.kind == features::folding::Kind::Comment ? "comment" : "region"});
  }
  return protocol::encode(answer);
}

}  // namespace tarvex_server::handlers
