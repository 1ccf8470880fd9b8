// The runs of items and statements in a file. Fences, line ranges and selections all begin and end between their
// members.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "vlog_formatter/fence.hpp"
#include "vlog_formatter/source.hpp"
#include "vlog_parser/ast.hpp"

namespace vlog_formatter {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

struct Scope;

// An item, a statement or a case item.
struct Member {
  TextRange range;
  // With the comments on their own lines above it, and those that follow it on its line. A comment after the `begin`
  // belongs to the line of the `begin`.
  TextRange extent;
  const ast::Item* item = nullptr;  // if it is one
  bool is_directive = false;
  std::vector<Scope> scopes;  // the nearest inside it, in source order

  // A module, an interface, a program or a package that has items.
  bool is_unit_with_body() const;
};

struct Scope {
  // Nothing for a fragment of enum members or cover items, which is one member as a whole.
  std::variant<std::monostate, ast::List<ast::Item>, ast::List<ast::Stmt>, ast::List<ast::CaseItem>> nodes;
  std::vector<Member> members;
  vlog_parser::Comments closing;
  TextRange range;  // from the first extent to the last closing comment
};

// No extent reaches into one of the `regions` that covers the member before it.
Scope file_scope(const ast::SourceFile& file, std::span<const fence::Region> regions = {});

}  // namespace vlog_formatter
