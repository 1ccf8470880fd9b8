// Adding a port: one new ANSI port declaration in a module's header and a connection for it in every
// instantiation of the module, planned as small text edits and verified as one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/plan.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports {

base::Result<RefactorEdit> add_port(std::span<const scope::Source> sources, const find::ModuleTarget& module,
                                    std::string_view declaration, scope::KnownFacts* known = nullptr,
                                    scope::Naming naming = {});

}  // namespace vlog_refactor::ports

namespace vlog_refactor::ports::add {

struct NewPort {
  std::string name;
  std::string declaration;  // trimmed
};

// A compiler-directive line met where a port goes.
struct Directive {
  std::string text;
  TextRange range;
};

enum class Nesting : std::uint8_t { Opens, Closes, Neither };

// Checks that a text is one ANSI port declaration with a direction and nothing a header could not carry.
base::Result<NewPort> read_declaration(std::string_view declaration);

// Where a caller will move the header's new entry once the plan is made; the conditional arms are judged there.
struct Landing {
  std::optional<std::string_view> after;  // the port the new one follows; without it, the list's end
};

base::Result<Plan> plan_add(scope::Scope& scope, const find::LocatedModule& located, const NewPort& port,
                            const Landing& land = {});

// Refuses an insertion inside a conditional arm of the directives; warns when they merely surround it.
base::Result<void> guard_conditionals(std::span<const Directive> directives, std::uint32_t offset,
                                      std::string_view place, std::string_view text, const base::Path& path,
                                      std::string_view file_name, std::vector<Warning>& warnings);
Nesting nesting_of(std::string_view directive);
// How deep the directives that start before `offset` nest it, and the last of them that opened an arm.
struct Arm {
  int depth = 0;
  const Directive* opener = nullptr;
};
Arm arm_at(std::span<const Directive> directives, std::uint32_t offset);
std::vector<Directive> body_directives(vlog_parser::ast::List<vlog_parser::ast::Item> items);
std::vector<Directive> list_directives(vlog_parser::ast::List<vlog_parser::ast::ListDirective> directives);
std::string first_line(std::string_view text);
// The directive's first line as inline code in a sentence: "`` `ifdef X ``", whose own backquote a single pair of
// backquotes could not hold.
std::string quoted_directive(std::string_view text);
std::string missing_parens(std::string_view instance, std::string_view file_name);

}  // namespace vlog_refactor::ports::add
