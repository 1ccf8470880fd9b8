#include "tarvex_server/server/handshake.hpp"

#include <algorithm>
#include <initializer_list>

#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tarvex_server/server/capabilities.hpp"
#include "tarvex_server/server/sink.hpp"

namespace tarvex_server::server {
namespace {

// The member at the end of the path, or null when a step is missing or no object.
const Json& member(const Json& value, std::initializer_list<const char*> path) {
  static const Json Null;
  const Json* at = &value;
  for (const char* key : path) {
    if (!at->is_object()) return Null;
    const auto found = at->find(key);
    if (found == at->end()) return Null;
    at = &*found;
  }
  return *at;
}

// Only the value true counts; an absent member or one of another type is false.
bool is_true(const Json& value, std::initializer_list<const char*> path) {
  const Json& found = member(value, path);
  return found.is_boolean() && found.get<bool>();
}

bool lists(const Json& value, std::initializer_list<const char*> path, const char* entry) {
  const Json& found = member(value, path);
  return found.is_array() && std::ranges::any_of(found, [&](const Json& item) { return item == entry; });
}

std::vector<base::Path> roots_of(const Json& params) {
  std::vector<base::Path> roots;
  if (const Json& folders = member(params, {"workspaceFolders"}); folders.is_array()) {
    for (const Json& folder : folders) {
      const Json& uri = member(folder, {"uri"});
      if (!uri.is_string()) continue;
      if (auto path = protocol::uri::uri_to_path(uri.get<std::string>())) roots.push_back(std::move(*path));
    }
  }
  if (roots.empty()) {
    if (const Json& root = member(params, {"rootUri"}); root.is_string()) {
      if (auto path = protocol::uri::uri_to_path(root.get<std::string>())) roots.push_back(std::move(*path));
    }
  }
  return roots;
}

std::optional<base::Path> storage_path_of(const Json& params) {
  const Json& storage = member(params, {"initializationOptions", "storagePath"});
  if (!storage.is_string()) return std::nullopt;
  const std::string text = storage.get<std::string>();
  const bool blank = std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  if (blank) return std::nullopt;
  return base::Path(text);
}

}  // namespace

Handover read_initialize_params(const Json& params) {
  const Json& caps = member(params, {"capabilities"});
  ClientFlags flags;
  flags.snippet_support = is_true(caps, {"textDocument", "completion", "completionItem", "snippetSupport"});
  flags.watch_registration = is_true(caps, {"workspace", "didChangeWatchedFiles", "dynamicRegistration"});
  flags.apply_edit = is_true(caps, {"workspace", "applyEdit"});
  flags.pull_diagnostics = member(caps, {"textDocument", "diagnostic"}).is_object();
  flags.work_done_progress = is_true(caps, {"window", "workDoneProgress"});
  flags.code_lens_refresh = is_true(caps, {"workspace", "codeLens", "refreshSupport"});
  flags.diagnostic_refresh = is_true(caps, {"workspace", "diagnostics", "refreshSupport"});
  flags.show_document = is_true(caps, {"window", "showDocument", "support"});
  flags.configuration = is_true(caps, {"workspace", "configuration"});
  flags.token_server_cancel = is_true(caps, {"textDocument", "semanticTokens", "serverCancelSupport"});
  flags.semantic_tokens_refresh = is_true(caps, {"workspace", "semanticTokens", "refreshSupport"});
  flags.hierarchy_view = is_true(params, {"initializationOptions", "hierarchyView"});
  flags.resolve_edit = lists(caps, {"textDocument", "codeAction", "resolveSupport", "properties"}, "edit");
  flags.document_changes = is_true(caps, {"workspace", "workspaceEdit", "documentChanges"});
  flags.create_files =
      flags.document_changes && lists(caps, {"workspace", "workspaceEdit", "resourceOperations"}, "create");
  flags.item_defaults =
      lists(caps, {"textDocument", "completion", "completionList", "itemDefaults"}, "editRange") &&
      lists(caps, {"textDocument", "completion", "completionList", "itemDefaults"}, "insertTextFormat");
  return Handover{.roots = roots_of(params), .storage_path = storage_path_of(params), .flags = flags};
}

bool declares_ranges_support(const Json& params) {
  return is_true(params, {"capabilities", "textDocument", "rangeFormatting", "rangesSupport"});
}

base::Result<Handover> handshake(protocol::Connection& connection, bool verbose) {
  std::optional<Request> initialize;
  while (!initialize) {
    std::optional<Message> message = connection.receiver.recv();
    if (!message) return base::fail(std::string("disconnected channel"));
    if (const Rejected* rejected = std::get_if<Rejected>(&*message)) {
      // Its own error says more than that the server waits for `initialize`; a notification is dropped as any is.
      if (!rejected->notification) (void)connection.sender.send(*rejected);
    } else if (Request* request = std::get_if<Request>(&*message)) {
      if (request->method == protocol::method::Initialize) {
        initialize = std::move(*request);
      } else {
        (void)connection.sender.send(
            Response::failure(request->id, -32002, "expected initialize request, got " + debug_text(*message)));
      }
    } else if (as_response(*message) || std::holds_alternative<UnreadableAnswer>(*message) ||
               is_notification(*message, protocol::method::Exit)) {
      return base::fail("expected initialize request, got " + debug_text(*message));
    }
  }
  Handover handover = read_initialize_params(initialize->params);
  handover.verbose = verbose;
  (void)connection.sender.send(
      Response::success(initialize->id, initialize_result(declares_ranges_support(initialize->params))));
  Sink sink(connection.sender);
  std::optional<Message> next = connection.receiver.recv();
  // What cannot be read says nothing of where the editor stands: it is answered, and the wait goes on.
  while (next && std::holds_alternative<Rejected>(*next)) {
    reject(sink, std::get<Rejected>(*next));
    next = connection.receiver.recv();
  }
  if (!next) return base::fail(std::string("disconnected channel"));
  if (!is_notification(*next, protocol::method::Initialized)) {
    return base::fail("expected initialized notification, got: " + debug_text(*next));
  }
  return handover;
}

}  // namespace tarvex_server::server
