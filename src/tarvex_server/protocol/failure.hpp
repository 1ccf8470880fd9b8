// Every way in which answering a request can fail, and the error response each one becomes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.hpp"
#include "tarvex_server/protocol/message.hpp"

namespace tarvex_server::protocol {

class Failure {
 public:
  enum class Kind {
    UnhandledMethod,  // -32601, "unhandled method: {method}"
    InvalidParams,    // -32602, the message as it is
    Internal,         // -32603, the message as it is
    Refused,          // -32803, "tarvex: {message}"
    Coded,            // its own code, "tarvex: {message}"
  };

  // The codes of `coded` failures that the protocol names.
  static constexpr std::int32_t ContentModified = -32801;
  static constexpr std::int32_t ServerCancelled = -32802;

  static Failure unhandled_method(std::string_view method) {
    return {Kind::UnhandledMethod, base::echoed(method), -32601};
  }
  static Failure invalid_params(std::string message) { return {Kind::InvalidParams, std::move(message), -32602}; }
  static Failure internal(std::string message) { return {Kind::Internal, std::move(message), -32603}; }
  static Failure refused(std::string message) { return {Kind::Refused, std::move(message), -32803}; }
  static Failure coded(std::string message, std::int32_t code) { return {Kind::Coded, std::move(message), code}; }

  Kind kind() const { return kind_; }
  // The method name, cut as an echo is, or the message it was made with.
  const std::string& text() const { return text_; }
  std::int32_t code() const { return code_; }
  std::string message() const;

  Response into_response(RequestId id) &&;

  bool operator==(const Failure&) const = default;

 private:
  Failure(Kind kind, std::string text, std::int32_t code) : kind_(kind), text_(std::move(text)), code_(code) {}

  Kind kind_;
  std::string text_;
  std::int32_t code_;
};

}  // namespace tarvex_server::protocol
