// The one answer list of a completion request: every source writes into it, each label is kept once, a one-character
// tier in front of the label orders the sources, and caps keep the answer small however large the project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tarvex_server/state/document.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/model.hpp"

namespace tarvex_server::features::completion {

// The protocol's numbers of the item kinds in use.
enum class ItemKind : std::uint8_t {
  Text = 1,
  Function = 3,
  Field = 5,
  Variable = 6,
  Class = 7,
  Interface = 8,
  Module = 9,
  Property = 10,
  Keyword = 14,
  Snippet = 15,
  EnumMember = 20,
  Constant = 21,
  Event = 23,
  TypeParameter = 25,
};

enum class TextFormat : std::uint8_t { Plain = 1, Snippet = 2 };

struct Range {
  vlog_parser::Utf16Position start, end;

  friend bool operator==(const Range&, const Range&) = default;
};

// One item; its text edit replaces the list's range with `new_text`.
struct Item {
  std::string label;
  ItemKind kind = ItemKind::Text;
  std::optional<std::string> detail;
  std::optional<std::string> description;    // shown beside the label
  std::optional<std::string> documentation;  // Markdown
  std::string sort_text;
  std::optional<std::string> filter_text;
  TextFormat format = TextFormat::Plain;
  bool as_is = false;  // the editor must not indent the lines again
  std::string new_text;
};

struct List {
  bool incomplete = false;
  Range range;
  std::vector<Item> items;  // in the order they were accepted
};

inline constexpr std::size_t OrdinaryCap = 512;
inline constexpr std::size_t RelatedCap = 256;

class Items {
 public:
  explicit Items(Range range) : range_(range) {}

  void simple(std::string_view label, ItemKind kind, char tier, std::optional<std::string> detail = std::nullopt);
  void unlimited(std::string_view label, ItemKind kind, char tier, std::optional<std::string> detail = std::nullopt);
  void push(Item item);
  // Tier '4', under a cap of its own.
  void related(std::string_view label, ItemKind kind, std::optional<std::string> detail = std::nullopt);

  bool full() const { return ordinary() >= OrdinaryCap; }
  bool has(std::string_view label) const { return labels_.contains(std::string(label)); }
  void mark_incomplete() { incomplete_ = true; }
  const Range& range() const { return range_; }

  // None when nothing was accepted.
  std::optional<List> finish() &&;

 private:
  std::size_t ordinary() const { return items_.size() - related_; }

  Range range_;
  std::vector<Item> items_;
  std::unordered_set<std::string> labels_;
  std::size_t related_ = 0;
  bool incomplete_ = false;
};

// One snippet tab stop: `${1}`, `${2:a\}b}`.
std::string snippet_hole(std::size_t index, std::string_view text);

// The first line of a declaration, trimmed and cut at 80 characters, else the word for its kind.
std::string declaration_detail(const state::Document& document, const vlog_semantic::Symbol& symbol);

ItemKind item_kind(vlog_semantic::SymbolKind kind);
// "module", "variable", "enum variant", ...
std::string_view kind_word(vlog_semantic::SymbolKind kind);

// ASCII letters compared without case, every other byte exactly; the empty prefix matches every label.
bool prefix_matches(std::string_view label, std::string_view prefix);

}  // namespace tarvex_server::features::completion
