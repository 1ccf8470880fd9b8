// The rules an item edit must pass before it is written: the new text lexes and parses on its own terms, the code
// outside the edited stretch lexes and parses exactly as before, the text holds the items the operation expects,
// and it neither disturbs macro definitions, conditional-compilation pairs and fences nor adds a duplicate name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "tarvex_mcp/project/analysis.hpp"
#include "vlog_parser/ast/item.hpp"

namespace tarvex_mcp::tools::item::verify {

using project::analysis::Analysis;

// An item of a file's tree.
struct Node {
  std::string class_word;
  std::uint32_t depth = 0;  // 0 for an item of the file
  vlog_parser::TextRange range;

  friend bool operator==(const Node&, const Node&) = default;
};

enum class Operation { Replace, Insert, Delete };

struct Expectation {
  Operation operation = Operation::Insert;
  std::string class_word;  // of the item a replacement takes the place of
};

// `text` takes the place of [start, end) of the old file.
struct Edit {
  std::string_view text;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct NewItem {
  std::string class_word;
  vlog_parser::TextRange range;  // in the edited file
};

struct Checked {
  std::string text;
  std::shared_ptr<const Analysis> analysis;
  std::vector<NewItem> items;
};

// The edited file, or the first rule it breaks as a lower-case sentence without a final period.
base::Result<Checked> check(const Analysis& old, const Edit& edit, const Expectation& expected);

// "module", "declaration", "always", ...
std::string class_of(const vlog_parser::ast::Item& item);

// Every item of the tree and every item nested in it, in pre-order.
std::vector<Node> flatten(std::span<const vlog_parser::ast::Item> items);

// The symbols that [start, end] declares at its own level, not those declared inside a body it holds.
std::vector<vlog_semantic::SymbolId> owned(const Analysis& analysis, std::uint32_t start, std::uint32_t end);
// Their names, sorted by bytes.
std::vector<std::string> owned_names(const Analysis& analysis, std::uint32_t start, std::uint32_t end);

}  // namespace tarvex_mcp::tools::item::verify
