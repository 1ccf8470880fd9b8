// The server's own requests that wait for an answer: the configuration request and workspace edits.
#include <fmt/format.h>

#include "base/text.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::server {
namespace {

struct ApplyEditResult {
  bool applied = false;
  std::optional<std::string> failure_reason;
};

// An object with a required `applied`, or an array of the three values in order.
base::Result<ApplyEditResult> read_apply_edit(const Json& result) {
  ApplyEditResult read;
  if (result.is_array()) {
    if (result.size() != 3) {
      return base::fail(
          fmt::format("invalid length {}, expected struct ApplyWorkspaceEditResponse with 3 elements", result.size()));
    }
    if (!result[0].is_boolean()) return base::fail(std::string("invalid type: expected a boolean for `applied`"));
    read.applied = result[0].get<bool>();
    if (!result[1].is_null()) {
      if (!result[1].is_string()) return base::fail(std::string("invalid type: expected a string for `failureReason`"));
      read.failure_reason = result[1].get<std::string>();
    }
    if (!result[2].is_null() && !result[2].is_number_unsigned()) {
      return base::fail(std::string("invalid type: expected an unsigned number for `failedChange`"));
    }
    return read;
  }
  if (!result.is_object()) {
    return base::fail(std::string("invalid type: expected struct ApplyWorkspaceEditResponse"));
  }
  const auto applied = result.find("applied");
  if (applied == result.end()) return base::fail(std::string("missing field `applied`"));
  if (!applied->is_boolean()) return base::fail(std::string("invalid type: expected a boolean for `applied`"));
  read.applied = applied->get<bool>();
  if (const auto reason = result.find("failureReason"); reason != result.end() && !reason->is_null()) {
    if (!reason->is_string()) return base::fail(std::string("invalid type: expected a string for `failureReason`"));
    read.failure_reason = reason->get<std::string>();
  }
  if (const auto failed = result.find("failedChange"); failed != result.end() && !failed->is_null()) {
    if (!failed->is_number_unsigned()) {
      return base::fail(std::string("invalid type: expected an unsigned number for `failedChange`"));
    }
  }
  return read;
}

}  // namespace

std::optional<std::string> Server::request_configuration() {
  if (!flags.configuration) return std::nullopt;
  return sink.request(protocol::method::Configuration,
                      protocol::encode(protocol::ConfigurationParams{.items = {{.section = "tarvex"}}}),
                      PendingConfiguration{Clock::now()});
}

void Server::response(const Response& answer) {
  const std::string key = id_key(answer.id);
  if (configuration_request && std::holds_alternative<std::string>(answer.id) &&
      std::get<std::string>(answer.id) == *configuration_request) {
    configuration_request.reset();
  }
  const auto found = sink.pending.find(key);
  if (found == sink.pending.end()) return;
  const Pending entry = std::move(found->second);
  sink.pending.erase(found);
  if (const auto* configuration = std::get_if<PendingConfiguration>(&entry)) {
    if (verbose) sink.timing("configuration answered in " + milliseconds_since(configuration->sent));
    Json settings;
    if (answer.outcome && answer.outcome->is_array() && !answer.outcome->empty()) {
      settings = answer.outcome->front();
    }
    apply_client_settings(Json{{"tarvex", std::move(settings)}});
    return;
  }
  const auto& edit = std::get<PendingApplyEdit>(entry);
  std::optional<std::string> reason;
  if (!answer.outcome) {
    reason = base::echoed(answer.outcome.error().message);
  } else {
    base::Result<ApplyEditResult> read = read_apply_edit(*answer.outcome);
    if (!read) {
      reason = read.error();
    } else if (read->applied) {
      return;
    } else {
      if (read->failure_reason) reason = base::echoed(*read->failure_reason);
    }
  }
  const std::string message =
      reason ? fmt::format("tarvex: {} — the editor did not apply the edit: {}", edit.label, *reason)
             : fmt::format("tarvex: {} — the editor did not apply the edit.", edit.label);
  sink.show(1, message);
  sink.log(1, message);
}

void Server::drop_unreadable(const UnreadableAnswer& answer) {
  sink.log(2, "tarvex: dropped an answer from the editor that cannot be read: " + answer.reason);
}

}  // namespace tarvex_server::server
