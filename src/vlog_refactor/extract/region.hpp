// The editor's selection widened to whole items of one module body, and every refusal about its shape.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"

namespace vlog_refactor::extract::region {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

// It borrows the caller's tree.
struct Region {
  std::vector<const ast::Item*> items;  // in body order, at least one
  std::string indent;                   // of the line the region starts on
  const ast::ModuleDecl* unit = nullptr;
  TextRange unit_range;
  TextRange range;  // what moves: the first item's extent to the end of the last one's

  // `end` is at least `start`.
  static base::Result<Region> read(ast::List<ast::Item> items, std::string_view text, std::uint32_t start,
                                   std::uint32_t end);
  // The selection widened to whole items, whatever their kinds: every refusal of `read` but those of `unmovable`.
  static base::Result<Region> widen(ast::List<ast::Item> items, std::string_view text, std::uint32_t start,
                                    std::uint32_t end);
  // Why the first item that may not leave its module stays, or none when every one may.
  std::optional<std::string> unmovable() const;
};

// The blanks and tabs that begin the line holding the offset, up to the offset at most.
std::string indent_at(std::string_view text, std::uint32_t offset);

}  // namespace vlog_refactor::extract::region
