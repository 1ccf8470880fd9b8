#include "tarvex_server/server/failure.hpp"

namespace tarvex_server::server {

std::int32_t Failure::error_code() const {
  switch (kind) {
    case Kind::UnhandledMethod:
      return -32601;
    case Kind::InvalidParams:
      return -32602;
    case Kind::Internal:
      return -32603;
    case Kind::Refused:
      return -32803;
    case Kind::Coded:
      return code;
  }
  return -32603;
}

std::string Failure::error_message() const {
  switch (kind) {
    case Kind::UnhandledMethod:
      return "unhandled method: " + text;
    case Kind::InvalidParams:
    case Kind::Internal:
      return text;
    case Kind::Refused:
    case Kind::Coded:
      return "tarvex: " + text;
  }
  return text;
}

Response Failure::into_response(RequestId id) const {
  return Response::failure(std::move(id), error_code(), error_message());
}

}  // namespace tarvex_server::server
