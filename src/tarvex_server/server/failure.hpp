// Every way in which answering a request can fail, each answered with a fixed error code.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/result.hpp"
#include "tarvex_server/server/message.hpp"

namespace tarvex_server::server {

struct Failure {
  enum class Kind { UnhandledMethod, InvalidParams, Internal, Refused, Coded };

  Kind kind;
  std::string text;       // the method name for UnhandledMethod, else the message
  std::int32_t code = 0;  // for Coded only

  static Failure unhandled_method(std::string method) { return {Kind::UnhandledMethod, std::move(method)}; }
  static Failure invalid_params(std::string message) { return {Kind::InvalidParams, std::move(message)}; }
  static Failure internal(std::string message) { return {Kind::Internal, std::move(message)}; }
  static Failure refused(std::string message) { return {Kind::Refused, std::move(message)}; }
  static Failure coded(std::string message, std::int32_t code) { return {Kind::Coded, std::move(message), code}; }

  std::int32_t error_code() const;
  std::string error_message() const;
  Response into_response(RequestId id) const;
};

template <class T>
using Answer = base::Result<T, Failure>;

// What every handler gives: the result as JSON, or why there is none.
using Outcome = Answer<Json>;

}  // namespace tarvex_server::server
