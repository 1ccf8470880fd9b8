// workspace/executeCommand: the port refactorings, organizing imports, inlining an instance, writing an
// instantiation and listing where a module is instantiated. Every refusal is one sentence.
#pragma once

#include <string>

#include "base/result.hpp"
#include "tarvex_server/server/server.hpp"

namespace tarvex_server::handlers {

struct ExecuteCommandParams {
  std::string command;
  server::Json arguments = server::Json::array();

  static base::Result<ExecuteCommandParams> decode(const server::Json& params);
};

server::Outcome execute_command(server::Server& server, const ExecuteCommandParams& params);

}  // namespace tarvex_server::handlers
