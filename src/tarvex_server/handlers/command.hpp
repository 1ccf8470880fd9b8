// workspace/executeCommand: the port refactorings, organizing imports, inlining an instance, writing an
// instantiation and listing where a module is instantiated. Every refusal is one sentence.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "tarvex_server/protocol/records.hpp"
#include "tarvex_server/server/failure.hpp"
#include "tarvex_server/server/view.hpp"

namespace tarvex_server::handlers {

// A positional argument as the commands take them: a text (a URI, a name, a declaration), a position, a range, or
// a value that no command takes.
using CommandArgument = std::variant<std::monostate, std::string, protocol::Position, protocol::Range>;

struct ExecuteCommandParams {
  std::string command;
  std::vector<CommandArgument> arguments;

  // The argument at a 0-based place when it is of that kind; none when it is absent or of another.
  std::optional<std::string> text(std::size_t at) const;
  std::optional<std::string> uri(std::size_t at) const;  // a text that reads as a URI
  std::optional<protocol::Position> position(std::size_t at) const;
  std::optional<protocol::Range> range(std::size_t at) const;

  static base::Result<ExecuteCommandParams> decode(const server::Json& params);
};

server::Outcome execute_command(const server::View& view, const ExecuteCommandParams& params);

// The name of every command, in the order of their table: what the capabilities offer.
std::vector<std::string_view> command_names();

}  // namespace tarvex_server::handlers
