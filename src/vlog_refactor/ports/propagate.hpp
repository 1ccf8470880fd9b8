// Connecting the ports an instance leaves out, and finding the instance at a position for the refactorings that
// complete one instance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/ports/plan.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports {

base::Result<RefactorEdit> propagate_ports(std::span<const scope::Source> sources, const base::Path& path,
                                           std::uint32_t offset);
// On a scope the caller built, which several operations at one place may share.
base::Result<RefactorEdit> propagate_ports(scope::Scope& scope, const base::Path& path, std::uint32_t offset);
// The same, with the number of connections it writes.
base::Result<Finished> connection(scope::Scope& scope, const base::Path& path, std::uint32_t offset);

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::propagate {

namespace ast = vlog_parser::ast;

struct InstanceAt {
  const ast::Instantiation* instantiation = nullptr;
  const ast::Instance* instance = nullptr;
  bool in_bind = false;
  // Among the file's instances of the same module, in walk order: two instances may share a name in different
  // generate arms.
  std::size_t position = 0;
};

// `verb` completes the refusal for a statement of several instances: "connect", "expand".
base::Result<InstanceAt> instance_at(ast::List<ast::Item> items, std::uint32_t offset, std::string_view verb);
std::vector<std::string> missing_ports(const ast::ModuleDecl& module, const ast::Instance& instance);
// Refuses when one of `ports` is declared inside a conditional arm of the module's header: a connection to it
// would not elaborate where the arm is left out.
// `text` and `file_name` are those of the declaring file.
base::Result<void> outside_conditional_arms(const ast::ModuleDecl& module, std::span<const std::string> ports,
                                            std::string_view text, std::string_view file_name);

// The file's present shape, in which the instance at that walk position gets these connection names.
Shape expected_shape(std::string_view text, std::string_view module, std::size_t position,
                     std::vector<std::string> connections);

}  // namespace vlog_refactor::ports::propagate
