// A port that the engine appended at the end of a header, moved to stand right after a named port, with its
// connection moved after that port's connection in every instantiation by name. Text is only moved where the
// result provably means what the engine's does; an instantiation that cannot follow keeps the engine's connection
// at the end and is noted.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_refactor/edit.hpp"

namespace tarvex_mcp::tools::place {

namespace ast = vlog_parser::ast;

// What the `port` tool asks for; the placement and its check share it.
struct Placement {
  std::string_view module;  // trimmed
  base::Path path;          // declaring the module
  std::string_view after;   // trimmed
  std::string_view new_port;
  std::string_view declaration;  // as the agent wrote it
  std::function<std::string(const base::Path&)> shown;
};

using Texts = std::span<const source::WholeSet::Text>;

// Whether the header can take the new port after `after`, which needs nothing of the engine's edit; asked before
// the engine plans, so that the engine's own checks judge the header where the new port will stand.
base::Result<void> header_takes_it(const Placement& placement, Texts texts);
// The engine's edit with the new port and its connections placed after `after`; its warnings gain the notes.
base::Result<vlog_refactor::RefactorEdit> after(const Placement& placement, Texts texts,
                                                const vlog_refactor::RefactorEdit& engine);

// Whether element `index` stands outside every conditional arm that the directives before it open.
bool balanced_before(ast::List<ast::ListDirective> directives, std::size_t index);
// The refusal for a list element that did not parse.
std::string unreadable(std::string_view where, std::string_view raw);
// Whether the port after `after` would take something different from a new port placed between them than it
// takes from `after` now. A direction is its keyword's text.
bool inherits(const ast::ListElem<ast::AnsiPort>& next, std::optional<std::string_view> new_direction,
              std::optional<std::string_view> after_direction);
base::Result<vlog_parser::TokenList> lexed(std::string_view text, const Placement& placement, const base::Path& path);
// From the first port to the `)` that closes the list.
base::Result<vlog_parser::TextRange> list_region(const vlog_parser::TokenList& tokens,
                                                 ast::List<ast::ListElem<ast::AnsiPort>> ports);
// The source range of a list element, parsed or kept as text.
vlog_parser::TextRange element_range(const ast::ListElem<ast::AnsiPort>& element);
// The direction keyword a port writes, when it writes one.
std::optional<std::string_view> written_direction(const ast::ListElem<ast::AnsiPort>& element);
// Every instance of the module in document order, those a `bind` carries too.
std::vector<const ast::Instance*> collect_instances(ast::List<ast::Item> items, std::string_view module);
// The text of a file among the texts, paths compared as paths.
const std::string* text_of(Texts texts, const base::Path& path);

}  // namespace tarvex_mcp::tools::place
