// Which items and statements rules get to see. For a whole file, LintContext holds these walks ready-made, and
// it alone walks statements; rules read its lists.
#pragma once

#include <cstdint>

#include "base/function_ref.hpp"
#include "vlog_linter/syntax.hpp"

namespace vlog_linter {

class LintContext;

// The body that holds an item; generate constructs are looked through.
enum class ItemScope : std::uint8_t { File, Unit, Package, Class };

namespace visit {

// Each item, then those inside it: design units, packages, classes and generate constructs are entered.
void items(ast::List<ast::Item> list, base::FunctionRef<void(const ast::Item&)> callback);
void scoped_items(ast::List<ast::Item> list, ItemScope scope,
                  base::FunctionRef<void(ItemScope, const ast::Item&)> callback);
// The same, and `leave` for each item once those inside it have been seen.
void scoped_items(ast::List<ast::Item> list, ItemScope scope,
                  base::FunctionRef<void(ItemScope, const ast::Item&)> enter,
                  base::FunctionRef<void(const ast::Item&)> leave);

// The statements that make the body of a procedure, function or task, without those inside them; none for any
// other item.
void body_stmts(const ast::Item& item, base::FunctionRef<void(const ast::Stmt&)> callback);

// Whether rules see the statements inside this one. A concurrent assertion and a `randsequence` are not entered.
bool enters(const ast::Stmt& stmt);

// The blocks of every generate `if`, `for` and `case` inside the file's top-level design units; a bare block is none
// of them. An `if` or a `for` outside a unit may be procedural code, in a file that is meant to be included.
void walk_unit_generate_blocks(const LintContext& context, base::FunctionRef<void(const ast::GenBlock&)> callback);

// The instantiation that the item is, or that a `bind` carries; null for any other item, also for a gate.
const ast::Instantiation* instantiation_of(const ast::Item& item);

}  // namespace visit
}  // namespace vlog_linter
