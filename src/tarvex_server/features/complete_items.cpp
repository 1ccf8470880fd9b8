#include "tarvex_server/features/complete_items.hpp"

#include <algorithm>
#include <array>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "tarvex_server/features/hover.hpp"

namespace tarvex_server::features::completion {
namespace {

constexpr std::size_t DetailChars = 80;

}  // namespace

void Items::simple(std::string_view label, ItemKind kind, char tier, std::optional<std::string> detail) {
  if (full()) {
    incomplete_ = true;
    return;
  }
  if (has(label)) return;
  unlimited(label, kind, tier, std::move(detail));
}

void Items::unlimited(std::string_view label, ItemKind kind, char tier, std::optional<std::string> detail) {
  if (!labels_.emplace(label).second) return;
  std::string sort_text(1, tier);
  sort_text += label;
  items_.push_back({.label = std::string(label),
                    .kind = kind,
                    .detail = std::move(detail),
                    .sort_text = std::move(sort_text),
                    .new_text = std::string(label)});
}

void Items::push(Item item) {
  if (full()) {
    incomplete_ = true;
    return;
  }
  if (!labels_.insert(item.label).second) return;
  items_.push_back(std::move(item));
}

void Items::related(std::string_view label, ItemKind kind, std::optional<std::string> detail) {
  if (has(label)) return;
  if (related_ >= RelatedCap) {
    incomplete_ = true;
    return;
  }
  ++related_;
  unlimited(label, kind, '4', std::move(detail));
}

std::optional<List> Items::finish() && {
  if (items_.empty()) return std::nullopt;
  return List{.incomplete = incomplete_, .range = range_, .items = std::move(items_)};
}

std::string snippet_hole(std::size_t index, std::string_view text) {
  std::string hole = "${" + std::to_string(index);
  if (!text.empty()) {
    hole += ':';
    for (const char c : text) {
      if (c == '$' || c == '\\' || c == '}') hole += '\\';
      hole += c;
    }
  }
  hole += '}';
  return hole;
}

std::string declaration_detail(const state::Document& document, const vlog_semantic::Symbol& symbol) {
  const std::string_view text = document.text();
  const auto size = static_cast<std::uint32_t>(text.size());
  const std::uint32_t start = std::min(symbol.range.start, size);
  const std::uint32_t end = std::min(std::max(symbol.range.end, start), size);
  if (!base::is_char_boundary(text, start) || !base::is_char_boundary(text, end))
    return std::string(kind_word(symbol.kind));
  const std::span<const std::uint32_t> starts = document.line_index.line_starts();
  const auto line_start = [&](std::uint32_t offset) { return *std::prev(std::ranges::upper_bound(starts, offset)); };
  // Only the first line is shown: cut there before anything is copied.
  const std::uint32_t from = line_start(start);
  const std::size_t feed = text.find('\n', from);
  std::string_view line = text.substr(from, (feed == std::string_view::npos ? size : feed) - from);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (!base::is_valid_utf8(line)) return std::string(kind_word(symbol.kind));
  line = base::trim(line);
  if (line.empty()) return std::string(kind_word(symbol.kind));
  if (base::count_chars(line) <= DetailChars) return std::string(line);
  std::size_t cut = 0;
  for (std::size_t chars = 0; chars < DetailChars; ++chars) cut += base::decode_char(line.substr(cut)).size;
  return std::string(line.substr(0, cut)) + "…";
}

ItemKind item_kind(vlog_semantic::SymbolKind kind) {
  using enum vlog_semantic::SymbolKind;
  switch (kind) {
    case Module:
    case Package:
    case Block:
      return ItemKind::Module;
    case Interface:
    case Modport:
      return ItemKind::Interface;
    case Clocking:
      return ItemKind::Event;
    case Port:
    case StructMember:
      return ItemKind::Field;
    case Net:
    case Var:
    case Genvar:
    case Instance:
      return ItemKind::Variable;
    case Param:
    case Localparam:
    case TfArg:
      return ItemKind::Constant;
    case Typedef:
      return ItemKind::TypeParameter;
    case EnumVariant:
      return ItemKind::EnumMember;
    case Function:
    case Task:
    case Property:
    case Sequence:
      return ItemKind::Function;
    case Class:
    case Covergroup:
      return ItemKind::Class;
    case Constraint:
    case Coverpoint:
    case Cross:
      return ItemKind::Property;
  }
  return ItemKind::Text;
}

std::string_view kind_word(vlog_semantic::SymbolKind kind) { return hover::kind_label(kind); }

bool prefix_matches(std::string_view label, std::string_view prefix) {
  if (label.size() < prefix.size()) return false;
  return std::ranges::equal(label.substr(0, prefix.size()), prefix,
                            [](char a, char b) { return base::to_lower(a) == base::to_lower(b); });
}

}  // namespace tarvex_server::features::completion
