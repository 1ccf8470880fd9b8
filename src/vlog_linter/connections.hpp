// What the rules on instantiations share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/flat_map.hpp"
#include "base/function_ref.hpp"
#include "vlog_linter/context.hpp"
#include "vlog_linter/oracle.hpp"

namespace vlog_linter {

using Connections = ast::List<ast::ListElem<ast::Connection>>;

// Both are empty for a list that is not readable.
Connections port_connections(const ast::Instance& instance);
Connections parameter_overrides(const ast::Instantiation& instantiation);

// Every instantiation, also those that a `bind` carries.
void walk_instantiations(const LintContext& context, base::FunctionRef<void(const ast::Instantiation&)> callback);
// Those that could name their connections: not those of a primitive that the file declares.
void walk_nameable_instantiations(const LintContext& context,
                                  base::FunctionRef<void(const ast::Instantiation&)> callback);

// Empty positions count. It is 0 when a value is a macro use alone, which may expand to named connections.
std::size_t count_positional(Connections connections);

// The ports, or the parameters, of the project's modules. The oracle is asked once for each module, or for each
// connection when it judges names one by one.
class DeclaredNames {
 public:
  using Names = std::vector<std::string>;

  DeclaredNames(const MentionOracle& oracle, Names ModuleInterface::* list) : oracle_(oracle), list_(list) {}

  // Each name that a connection gives and the instantiated module is known to lack.
  void for_each_unknown(const ast::Instantiation& instantiation, Connections connections,
                        base::FunctionRef<void(const ast::Name&)> callback);

 private:
  const std::optional<Names>& names_of(std::string_view module);

  const MentionOracle& oracle_;
  Names ModuleInterface::* list_;
  base::FlatMap<std::string_view, std::optional<Names>> by_module_;  // each ascending, as `unescaped` reads them
};

}  // namespace vlog_linter
