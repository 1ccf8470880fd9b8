#include "vlog_refactor/extract/region.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

namespace vlog_refactor::extract::region {

using vlog_parser::Kw;

namespace {

constexpr std::string_view NoItem = "the selection covers no module item, so there is nothing to extract.";

// The item's range with those of its comments and attributes that the selection holds whole.
TextRange extent(const ast::Item& item, TextRange selection) {
  TextRange wide = item.range;
  const auto take = [&](TextRange piece) {
    if (!selection.contains(piece)) return;
    wide.start = std::min(wide.start, piece.start);
    wide.end = std::max(wide.end, piece.end);
  };
  for (const vlog_parser::Comment& comment : item.meta->leading_comments) take(comment.range);
  for (const vlog_parser::Comment& comment : item.meta->closing_comments) take(comment.range);
  if (item.meta->trailing_comment) take(item.meta->trailing_comment->range);
  for (const ast::RawText& attribute : item.meta->attributes) take(attribute.range);
  wide.end = std::max(wide.end, wide.start);
  return wide;
}

std::string belongs(std::string_view phrase) {
  return fmt::format(
      "the selection holds {}, which belongs to the module that wrote it; tarvex does not move one into a new "
      "module.",
      phrase);
}

// The refusal for an item that may not move, or nothing.
std::optional<std::string> unmovable(const ast::Item& item) {
  if (item.is<ast::ModuleDecl, ast::PackageDecl, ast::ClassDecl>()) return belongs("a declaration of its own");
  if (const auto* param = item.get_if<ast::ParamDecl>()) {
    if (param->keyword == Kw::Localparam) return belongs("a `localparam` declaration");
    return belongs("a `parameter` declaration");
  }
  if (item.is<ast::PortDecl>()) return belongs("a port declaration");
  if (item.is<ast::BindDirective>()) return belongs("a `bind` directive");
  if (item.is<ast::Genvar>()) return belongs("a `genvar` declaration");
  if (item.is<ast::Directive>()) {
    return std::string(
        "the selection holds a compiler directive, and tarvex does not evaluate one, so it cannot tell what the "
        "selection means in another module.");
  }
  if (item.is<ast::MacroCall>()) {
    return std::string(
        "the selection holds a macro invocation, and tarvex does not expand macros, so it cannot tell what would "
        "move with it.");
  }
  if (item.is<ast::Initial>()) {
    return std::string(
        "the selection holds an `initial` block; that is testbench code whose meaning depends on when it runs, and "
        "tarvex does not move one into another module this round.");
  }
  if (item.is<ast::Final>()) {
    return std::string(
        "the selection holds a `final` block; that is testbench code whose meaning depends on when it runs, and "
        "tarvex does not move one into another module this round.");
  }
  if (item.is<ast::Verbatim>()) {
    return std::string(
        "the selection holds a block tarvex keeps verbatim (an assertion, a `property`, a `sequence`, a "
        "`constraint` or a `covergroup` body it could not read), so it cannot tell which names cross the boundary.");
  }
  if (item.is<ast::ErrorText>()) {
    return std::string("part of the selection did not parse, so tarvex cannot tell what it would be moving.");
  }
  return std::nullopt;
}

base::Result<void> accepted_keyword(Kw keyword) {
  if (keyword == Kw::Module || keyword == Kw::Macromodule) return {};
  if (keyword == Kw::Program) {
    return base::fail(std::string(
        "the selection is inside a `program`, whose items are testbench code whose meaning depends on when it runs; "
        "tarvex extracts out of a `module`."));
  }
  if (keyword == Kw::Interface) {
    return base::fail(std::string(
        "the selection is inside an `interface`, whose signals are its surface — every one of them is driven and "
        "read by whatever instantiates it — so there is no boundary for tarvex to infer ports across; tarvex "
        "extracts out of a `module`."));
  }
  return base::fail(fmt::format(
      "the selection is inside a `{}`, and tarvex extracts module items out of a `module`, so it made no edits.",
      vlog_parser::spelling(keyword)));
}

}  // namespace

std::string indent_at(std::string_view text, std::uint32_t offset) {
  offset = std::min<std::uint32_t>(offset, static_cast<std::uint32_t>(text.size()));
  const std::size_t feed = text.substr(0, offset).rfind('\n');
  std::size_t at = feed == std::string_view::npos ? 0 : feed + 1;
  const std::size_t begin = at;
  while (at < offset && (text[at] == ' ' || text[at] == '\t')) ++at;
  return std::string(text.substr(begin, at - begin));
}

base::Result<Region> Region::read(ast::List<ast::Item> items, std::string_view text, std::uint32_t start,
                                  std::uint32_t end) {
  Region region = TRY(widen(items, text, start, end));
  if (auto refusal = region.unmovable()) return base::fail(std::move(*refusal));
  return region;
}

std::optional<std::string> Region::unmovable() const {
  for (const ast::Item* item : items) {
    if (auto refusal = region::unmovable(*item)) return refusal;
  }
  return std::nullopt;
}

base::Result<Region> Region::widen(ast::List<ast::Item> items, std::string_view text, std::uint32_t start,
                                   std::uint32_t end) {
  Region region;
  const ast::Item* holder = nullptr;
  for (const ast::Item& item : items) {
    if (item.is<ast::ModuleDecl, ast::PackageDecl>() && item.range.start <= start && start < item.range.end) {
      holder = &item;
      break;
    }
  }
  if (!holder || end > holder->range.end) {
    return base::fail(
        std::string("the selection is not inside one module's body, so there is nothing for tarvex to extract from."));
  }
  if (holder->is<ast::PackageDecl>()) TRY(accepted_keyword(Kw::Package));
  const ast::ModuleDecl& unit = holder->as<ast::ModuleDecl>();
  TRY(accepted_keyword(unit.keyword));
  region.unit = &unit;
  region.unit_range = holder->range;

  TextRange selection{start, end};
  if (start == end) {
    const auto holds = std::ranges::find_if(
        unit.items, [&](const ast::Item& item) { return item.range.start <= start && start <= item.range.end; });
    if (holds == unit.items.end()) return base::fail(std::string(NoItem));
    selection = holds->range;
  }
  for (const ast::Item& item : unit.items) {
    const TextRange wide = extent(item, selection);
    if (!(selection.start < wide.end && wide.start < selection.end)) continue;
    if (selection.end < wide.end || wide.start < selection.start) {
      return base::fail(std::string(
          "the selection cuts an item in half; tarvex extracts whole module items, so select from the start of the "
          "first one to the end of the last."));
    }
    if (region.items.empty()) region.range.start = wide.start;
    region.range.end = std::max(wide.end, region.range.start);
    region.items.push_back(&item);
  }
  if (region.items.empty()) return base::fail(std::string(NoItem));
  region.indent = indent_at(text, region.range.start);
  return region;
}

}  // namespace vlog_refactor::extract::region
