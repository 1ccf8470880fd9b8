#include "tarvex_server/handlers/folding.hpp"

#include "tarvex_server/features/folding.hpp"

namespace tarvex_server::handlers {

server::Outcome folding_range(const state::Workspace& workspace, const DocumentSymbolParams& params) {
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return server::Json();
  server::Json answer = server::Json::array();
  for (const features::folding::Fold& fold : features::folding::folding_ranges(*document)) {
    answer.push_back({{"startLine", fold.start_line},
                      {"endLine", fold.end_line},
                      {"kind", fold.kind == features::folding::Kind::Comment ? "comment" : "region"}});
  }
  return answer;
}

}  // namespace tarvex_server::handlers
