#include "tarvex_server/features/selection.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/pairs.hpp"
#include "vlog_parser/walk.hpp"

namespace tarvex_server::features {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::TextRange;

// The name that a construct opens with, when it repeats it after its end keyword.
template <class Node>
std::optional<TextRange> opening_name(const Node& node) {
  if constexpr (requires { node.header.name.range; }) {
    return node.header.name.range;
  } else if constexpr (requires { node.name.range; }) {
    return node.name.range;
  } else if constexpr (requires { node.name->range; }) {
    if (node.name) return node.name->range;
  } else if constexpr (requires { node.label.name; }) {
    if (node.label.name) return node.label.name->range;
  }
  return std::nullopt;
}

class LinkedPairs final : ast::Visitor {
 public:
  std::vector<linked::Pair> of(const ast::List<ast::Item>& items) {
    for (const ast::Item& item : items) this->item(item);
    return std::move(pairs_);
  }

 private:
  template <class Node>
  void take(const Node& node) {
    if constexpr (requires { node.end_label.name; }) {
      const std::optional<TextRange> name = opening_name(node);
      if (name && node.end_label.name) add(*name, node.end_label.name->range);
    }
  }
  void add(TextRange name, TextRange label) {
    if (!name.empty() && !label.empty()) pairs_.emplace_back(name, label);
  }

  void item(const ast::Item& node) override {
    node.visit([&](const auto& kind) { take(kind); });
    ast::walk_children(node, *this);
  }
  void stmt(const ast::Stmt& node) override {
    node.visit([&](const auto& kind) { take(kind); });
    // `label : begin ... end : label` names the block by its statement label.
    if (const ast::Labeled* labeled = node.get_if<ast::Labeled>(); labeled && labeled->stmt) {
      if (const ast::Block* block = labeled->stmt->get_if<ast::Block>();
          block && !block->label.name && block->end_label.name)
        add(labeled->label.range, block->end_label.name->range);
    }
    ast::walk_children(node, *this);
  }
  void gen_block(const ast::GenBlock& node) override {
    take(node);
    ast::Visitor::gen_block(node);
  }

  std::vector<linked::Pair> pairs_;
};

class Enclosing final : ast::Visitor {
 public:
  explicit Enclosing(std::uint32_t offset) : offset_(offset) {}

  std::vector<TextRange> of(const ast::List<ast::Item>& items) {
    for (const ast::Item& item : items) this->item(item);
    return std::move(ranges_);
  }

 private:
  bool enter(TextRange range) {
    if (range.start > offset_ || offset_ > range.end) return false;
    ranges_.push_back(range);
    return true;
  }
  void item(const ast::Item& node) override {
    if (enter(node.range)) ast::walk_children(node, *this);
  }
  void stmt(const ast::Stmt& node) override {
    if (enter(node.range)) ast::walk_children(node, *this);
  }
  void gen_block(const ast::GenBlock& node) override {
    if (enter(node.range)) ast::Visitor::gen_block(node);
  }

  std::uint32_t offset_;
  std::vector<TextRange> ranges_;
};

bool is_plain_name(std::string_view text) {
  if (text.empty() || !((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z') || text[0] == '_'))
    return false;
  return std::ranges::all_of(text, is_identifier_byte);
}

}  // namespace

std::vector<linked::Pair> linked::items_pairs(const ast::List<ast::Item>& items) { return LinkedPairs().of(items); }

std::optional<linked::Ranges> linked::at(const state::Document& document, std::uint32_t offset) {
  const auto holds = [offset](TextRange range) { return range.start <= offset && offset <= range.end; };
  const std::vector<Pair> pairs = items_pairs(document.source.items);
  auto found = std::ranges::find_if(pairs, [&](const Pair& pair) { return holds(pair.first); });
  if (found == pairs.end()) found = std::ranges::find_if(pairs, [&](const Pair& pair) { return holds(pair.second); });
  if (found == pairs.end()) return std::nullopt;
  const std::string_view text = document.text();
  const auto valid = [&](TextRange range) {
    return range.start <= range.end && range.end <= text.size() && base::is_char_boundary(text, range.start) &&
           base::is_char_boundary(text, range.end);
  };
  if (!valid(found->first) || !valid(found->second)) return std::nullopt;
  const std::string_view name = text.substr(found->first.start, found->first.size());
  const std::string_view label = text.substr(found->second.start, found->second.size());
  if (name != label || !is_plain_name(name)) return std::nullopt;
  const auto at = [&](std::uint32_t byte) { return document.line_index.utf16_position(text, byte); };
  return Ranges{at(found->first.start), at(found->first.end), at(found->second.start), at(found->second.end)};
}

std::vector<TextRange> selection::items(const ast::List<ast::Item>& items, std::uint32_t offset) {
  return Enclosing(offset).of(items);
}

std::vector<TextRange> selection::nested(std::vector<TextRange> ranges) {
  std::erase_if(ranges, [](TextRange range) { return range.empty(); });
  std::ranges::stable_sort(
      ranges, [](TextRange a, TextRange b) { return std::pair(a.size(), a.start) < std::pair(b.size(), b.start); });
  std::vector<TextRange> chain;
  for (const TextRange range : ranges) {
    if (chain.empty() ||
        (range.start <= chain.back().start && range.end >= chain.back().end && range.size() > chain.back().size()))
      chain.push_back(range);
  }
  return chain;
}

std::vector<selection::Range> selection::chain(const state::Document& document, std::uint32_t offset) {
  return chain(document, offset, document.keyword_pairs());
}

std::vector<selection::Range> selection::chain(const state::Document& document, std::uint32_t offset,
                                               const pairs::ScopeAnalysis& keywords) {
  std::vector<TextRange> candidates;
  const std::span<const vlog_parser::Token> tokens = document.tokens.tokens;
  const auto token = std::ranges::partition_point(
      tokens, [&](const vlog_parser::Token& t) { return document.tokens.end_of(t) < offset; });
  if (token != tokens.end() && token->start() <= offset) candidates.push_back(document.tokens.range_of(*token));
  std::ranges::move(items(document.source.items, offset), std::back_inserter(candidates));
  for (const pairs::Pair& pair : keywords.pairs) {
    const TextRange span{pair.open.start, std::max(pair.open.start, pair.close.end)};
    if (span.start <= offset && offset <= span.end) candidates.push_back(span);
  }
  const auto length = static_cast<std::uint32_t>(document.text().size());
  candidates.push_back({0, length});
  const auto at = [&](std::uint32_t byte) { return document.line_index.utf16_position(document.text(), byte); };
  std::vector<Range> chain;
  for (const TextRange range : nested(std::move(candidates))) chain.push_back({at(range.start), at(range.end)});
  if (chain.empty()) chain.push_back({at(0), at(length)});
  return chain;
}

}  // namespace tarvex_server::features
