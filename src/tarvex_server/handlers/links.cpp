#include "tarvex_server/handlers/links.hpp"

#include "tarvex_server/handlers/navigation.hpp"
#include "tarvex_server/state/includes.hpp"

namespace tarvex_server::handlers {

server::Outcome document_link(const state::Workspace& workspace, const DocumentSymbolParams& params) {
  std::vector<protocol::DocumentLink> answer;
  const state::Document* document = workspace.document(params.text_document.uri.text());
  if (!document) return protocol::encode(answer);
  namespace includes = state::includes;
  const auto found = includes::resolved(workspace, *document, includes::scan(document->text()));
  for (const includes::DocumentLink& link : includes::document_links(*document, found)) {
    answer.push_back({.range = protocol::range(link.start, link.end), .target = link.target, .tooltip = link.tooltip});
  }
  return protocol::encode(answer);
}

}  // namespace tarvex_server::handlers
