// The call hierarchy of modules: a module's callers are the units that instantiate it, its callees the modules it
// instantiates. Everything is read afresh from the index and the current text of each file involved.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_semantic/instantiations.hpp"

namespace tarvex_server::features::hierarchy {

using vlog_parser::TextRange;
using vlog_parser::Utf16Position;

// An editor position back to a byte offset of a text.
using OffsetOf = base::FunctionRef<std::uint32_t(std::string_view text, const vlog_parser::LineIndex& lines,
                                                 Utf16Position position)>;

// The text of one file with its line index; offsets go to the editor through it, past a byte order mark.
struct TextView {
  std::string_view text;
  const vlog_parser::LineIndex* lines = nullptr;

  Utf16Position at(std::uint32_t offset) const;
  // The way back from `at`: a position on the first line lies after the byte order mark the editor did not count.
  std::uint32_t offset(OffsetOf offset_of, Utf16Position position) const;
};

struct ProtocolRange {
  Utf16Position start;
  Utf16Position end;

  friend bool operator==(const ProtocolRange&, const ProtocolRange&) = default;
};

// What an item of the task and function flavour carries, so that a later request finds the declaration again.
enum class DataKind : std::uint8_t { Function, Task, Package, Class };
struct ItemData {
  DataKind kind = DataKind::Function;
  std::string name;
  std::uint32_t offset = 0;

  friend bool operator==(const ItemData&, const ItemData&) = default;
};

struct Item {
  std::string name;
  std::uint32_t kind = 2;  // the protocol's symbol kind: module
  std::optional<std::string> detail;
  std::string uri;
  ProtocolRange range;
  ProtocolRange selection;
  std::optional<ItemData> data;

  friend bool operator==(const Item&, const Item&) = default;
};

struct IncomingCall {
  Item from;
  std::vector<ProtocolRange> ranges;  // in the file of `from`
};

struct OutgoingCall {
  Item to;
  std::vector<ProtocolRange> ranges;  // in the file of the item asked about
};

// None when the name range is empty; the whole range is the name's when it does not hold it.
std::optional<Item> item_of(std::string uri, TextView view, std::string_view name, TextRange name_range,
                            TextRange range);
// The unit of that name, the one whose name range is `wanted` when there is one.
std::optional<vlog_semantic::instantiations::UnitDecl> find_module(vlog_parser::ast::List<vlog_parser::ast::Item> items,
                                                                   std::string_view name,
                                                                   std::optional<TextRange> wanted = std::nullopt);
// The indexed modules and interfaces of that name, in index order.
std::vector<Item> declarations_of(const state::Workspace& workspace, std::string_view name);
// One list per name, in the order of the names; each file is read once.
std::vector<std::vector<IncomingCall>> callers_of_each(const state::Workspace& workspace,
                                                       std::span<const std::string> names);
std::vector<OutgoingCall> outgoing(const state::Workspace& workspace, const Item& item, OffsetOf offset_of);

// The module steps of preparing at a caret in an open document: the unit whose name holds it, the module that an
// instantiation there names, the innermost unit around it.
enum class Prepared : std::uint8_t { Found, Null, Next };
struct Preparation {
  Prepared outcome = Prepared::Next;
  std::vector<Item> items;
};
Preparation unit_at(const state::Document& document, std::string_view uri, std::uint32_t offset);
Preparation instantiation_at(const state::Workspace& workspace, const state::Document& document, std::uint32_t offset);
Preparation innermost_unit(const state::Document& document, std::string_view uri, std::uint32_t offset);

}  // namespace tarvex_server::features::hierarchy
