#include "tarvex_server/protocol/failure.hpp"

#include <fmt/core.h>

namespace tarvex_server::protocol {

std::string Failure::message() const {
  switch (kind_) {
    case Kind::UnhandledMethod:
      return fmt::format("unhandled method: {}", text_);
    case Kind::InvalidParams:
    case Kind::Internal:
      return text_;
    case Kind::Refused:
    case Kind::Coded:
      return fmt::format("tarvex: {}", text_);
  }
  return text_;
}

Response Failure::into_response(RequestId id) && { return Response::failure(std::move(id), code_, message()); }

}  // namespace tarvex_server::protocol
