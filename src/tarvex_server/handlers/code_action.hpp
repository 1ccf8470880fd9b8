// textDocument/codeAction: the lint quick fixes and the fix-all action of the open document, the port refactorings
// and import organization at the caret, and the inlining of the instance there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

struct CodeActionContext {
  std::optional<std::vector<std::string>> only;

  static constexpr std::string_view Name = "CodeActionContext";
  static constexpr auto Fields = std::tuple{protocol::codec::field("only", &CodeActionContext::only)};
};

struct CodeActionParams {
  protocol::TextDocumentIdentifier text_document;
  protocol::Range range;
  CodeActionContext context;

  static constexpr std::string_view Name = "CodeActionParams";
  static constexpr auto Fields = std::tuple{protocol::codec::field("textDocument", &CodeActionParams::text_document),
                                            protocol::codec::field("range", &CodeActionParams::range),
                                            protocol::codec::field("context", &CodeActionParams::context)};
};

server::Outcome code_action(const server::View& view, const CodeActionParams& params);

// A code action sent back to be resolved, with the offer record of its `data` read as its kind wants it: `uri`,
// `position` and, for a port action, `title`.
struct CodeActionResolveParams {
  struct Offer {
    std::string uri;
    protocol::Position position;
    std::optional<std::string> title;
  };

  server::Json action;  // as sent, answered unchanged when it already carries its edit
  bool has_edit = false;
  bool imports = false;  // of the kind "source.organizeImports"
  server::Json data;
  std::optional<Offer> offer;  // none when `data` holds no such record

  static base::Result<CodeActionResolveParams> decode(const server::Json& params);
};

// codeAction/resolve: the edit of a port or import action offered without one, planned afresh at the offered place.
server::Outcome code_action_resolve(const server::View& view, const CodeActionResolveParams& params);

}  // namespace tarvex_server::handlers
