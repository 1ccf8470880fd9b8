#include "tarvex_mcp/tools/read_item.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/names.hpp"

namespace tarvex_mcp::tools::read_item {
namespace {

namespace ast = vlog_parser::ast;
using vlog_parser::Kw;

constexpr std::string_view BlockKeywords[] = {"always", "initial", "final", "assign"};

// Nesting in a tree is bounded by the parser, and so is this walk.
void gen_if_items(const ast::GenIf& branch, std::vector<Items>& lists) {
  lists.push_back(branch.then_block.items);
  if (branch.else_if != nullptr) {
    gen_if_items(*branch.else_if, lists);
  } else if (branch.else_block != nullptr) {
    lists.push_back(branch.else_block->items);
  }
}

bool keyword_matches(const ast::Item& item, std::string_view keyword) {
  if (keyword == "assign") return item.is<ast::ContAssign>();
  if (keyword == "initial") return item.is<ast::Initial>();
  if (keyword == "final") return item.is<ast::Final>();
  return keyword == "always" && item.is<ast::Always>();
}

void collect_keyword(Items items, std::string_view keyword, std::vector<vlog_parser::TextRange>& out) {
  for (const ast::Item& item : items) {
    if (keyword_matches(item, keyword)) out.push_back(item.range);
    for (const Items nested : child_items(item)) collect_keyword(nested, keyword, out);
  }
}

bool is_container(const ast::Item& item) {
  return item.is<ast::ModuleDecl>() || item.is<ast::PackageDecl>() || item.is<ast::ClassDecl>() ||
         item.is<ast::Always>() || item.is<ast::Initial>() || item.is<ast::Final>() || item.is<ast::GenerateRegion>() ||
         item.is<ast::GenIf>() || item.is<ast::GenBlock>() || item.is<ast::GenFor>() || item.is<ast::GenCase>() ||
         item.is<ast::FunctionDecl>() || item.is<ast::TaskDecl>() || item.is<ast::ClockingDecl>() ||
         item.is<ast::ConstraintDecl>() || item.is<ast::CovergroupDecl>() || item.is<ast::PropSeqDecl>();
}

std::uint32_t line_of(const project::analysis::Analysis& analysis, std::uint32_t offset) {
  const std::span<const std::uint32_t> starts = analysis.line_index.line_starts();
  const std::uint32_t clamped = std::min<std::uint32_t>(offset, analysis.text.size());
  return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, clamped) - starts.begin());
}

base::Result<Selection> select_block(const project::analysis::Analysis& analysis, std::string_view keyword,
                                     std::uint32_t line) {
  std::vector<vlog_parser::TextRange> ranges;
  collect_keyword(analysis.file.items, keyword, ranges);
  for (const vlog_parser::TextRange range : ranges) {
    const std::uint32_t last = std::max(range.start, range.end == 0 ? 0 : range.end - 1);
    if (line_of(analysis, range.start) <= line && line <= line_of(analysis, last)) {
      return Selection{.kind = std::string(keyword), .start = range.start, .end = range.end};
    }
  }
  return base::fail(fmt::format("no `{}` item covers line {}", keyword, line));
}

base::Result<vlog_semantic::SymbolId> by_name(const project::analysis::Analysis& analysis, std::string_view name,
                                              std::optional<std::string_view> kind, std::optional<std::uint32_t> line) {
  const std::vector<vlog_semantic::SymbolId> found = matching(analysis, name, kind, line);
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    return base::fail(fmt::format("no declaration matches `{}`{}{}", base::echoed(name),
                                  kind ? fmt::format(" of kind `{}`", *kind) : "",
                                  line ? fmt::format(" on line {}", *line) : ""));
  }
  std::vector<std::string> listed;
  for (const vlog_semantic::SymbolId id : found) {
    const vlog_semantic::Symbol& symbol = analysis.semantics.symbols[id];
    listed.push_back(
        fmt::format("{}:{}@{}", names::kind_word(symbol.kind), name, line_of(analysis, symbol.name_range.start)));
  }
  return base::fail(
      fmt::format("`{}` is declared {} times ({}); name one", name, found.size(), base::join(listed, ", ")));
}

}  // namespace

std::vector<Items> child_items(const ast::Item& item) {
  std::vector<Items> lists;
  if (const auto* unit = item.get_if<ast::ModuleDecl>()) lists.push_back(unit->items);
  if (const auto* package = item.get_if<ast::PackageDecl>()) lists.push_back(package->items);
  if (const auto* class_decl = item.get_if<ast::ClassDecl>()) lists.push_back(class_decl->items);
  if (const auto* region = item.get_if<ast::GenerateRegion>()) lists.push_back(region->items);
  if (const auto* block = item.get_if<ast::GenBlock>()) lists.push_back(block->items);
  if (const auto* loop = item.get_if<ast::GenFor>()) lists.push_back(loop->body.items);
  if (const auto* branch = item.get_if<ast::GenIf>()) gen_if_items(*branch, lists);
  if (const auto* cases = item.get_if<ast::GenCase>()) {
    for (const ast::GenCaseItem& case_item : cases->items) lists.push_back(case_item.body.items);
  }
  return lists;
}

const ast::Item* innermost_item(Items items, std::uint32_t start, std::uint32_t end) {
  const auto covering = std::ranges::find_if(
      items, [&](const ast::Item& item) { return item.range.start <= start && end <= item.range.end; });
  if (covering == items.end()) return nullptr;
  const ast::Item* found = &*covering;
  for (const Items list : child_items(*found)) {
    if (const ast::Item* deeper = innermost_item(list, start, end)) return deeper;
  }
  return found;
}

base::Result<std::pair<std::string_view, std::optional<std::uint32_t>>> split_line(std::string_view selector) {
  const std::size_t at = selector.rfind('@');
  if (at == std::string_view::npos) return std::pair(selector, std::optional<std::uint32_t>());
  const std::string_view digits = selector.substr(at + 1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::pair(selector, std::optional<std::uint32_t>());
  }
  std::uint64_t line = 0;
  for (const char c : digits) {
    line = line * 10 + (c - '0');
    if (line > UINT32_MAX)
      return base::fail(fmt::format("`{}`: line {} is out of range", base::echoed(selector), base::echoed(digits)));
  }
  return std::pair(selector.substr(0, at), std::optional(static_cast<std::uint32_t>(line)));
}

std::pair<std::optional<std::string_view>, std::string_view> split_kind(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos && render::is_kind_word(name.substr(0, colon))) {
    return {name.substr(0, colon), name.substr(colon + 1)};
  }
  return {std::nullopt, name};
}

std::vector<vlog_semantic::SymbolId> matching(const project::analysis::Analysis& analysis, std::string_view name,
                                              std::optional<std::string_view> kind, std::optional<std::uint32_t> line) {
  std::vector<vlog_semantic::SymbolId> found;
  for (const vlog_semantic::SymbolId id : analysis.semantics.symbols_named(name)) {
    const vlog_semantic::Symbol& symbol = analysis.semantics.symbols[id];
    if (kind && names::kind_word(symbol.kind) != *kind) continue;
    if (line && line_of(analysis, symbol.name_range.start) != *line) continue;
    found.push_back(id);
  }
  return found;
}

base::Result<Selection> select(const project::analysis::Analysis& analysis, std::string_view selector) {
  const auto [name, line] = TRY(split_line(selector));
  if (line && std::ranges::find(BlockKeywords, name) != std::end(BlockKeywords)) {
    return select_block(analysis, name, *line);
  }
  const auto [kind, bare] = split_kind(name);
  base::Result<vlog_semantic::SymbolId> found = by_name(analysis, bare, kind, line);
  if (!found && line && bare.starts_with('\\')) {
    // The `@` and digits may belong to an escaped identifier.
    const auto [whole_kind, whole] = split_kind(selector);
    if (base::Result<vlog_semantic::SymbolId> escaped = by_name(analysis, whole, whole_kind, std::nullopt)) {
      found = *escaped;
    }
  }
  if (!found) return base::fail(std::move(found).error());

  const vlog_semantic::Symbol& symbol = analysis.semantics.symbols[*found];
  const vlog_parser::TextRange anchor = symbol.second_range.value_or(symbol.name_range);
  const vlog_parser::TextRange own = symbol.second_range.value_or(symbol.range);
  const ast::Item* item = innermost_item(analysis.file.items, anchor.start, anchor.end);
  const bool whole_item = item != nullptr && (!is_container(*item) || item->range.end == symbol.range.end);
  const vlog_parser::TextRange range = whole_item ? item->range : own;
  return Selection{.kind = std::string(names::kind_word(symbol.kind)), .start = range.start, .end = range.end};
}

}  // namespace tarvex_mcp::tools::read_item
