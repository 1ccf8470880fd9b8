// The type hierarchy of classes: what a class extends and implements, and which classes extend it. Classes are
// matched by name: a subtype is any class whose `extends` clause is written with the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarvex_server/features/hierarchy.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_semantic/classes.hpp"

namespace tarvex_server::features::type_hierarchy {

using hierarchy::Item;

inline constexpr std::uint32_t ClassKind = 5;

std::optional<Item> item_of(std::string uri, hierarchy::TextView view, std::string_view name,
                            vlog_parser::TextRange name_range, vlog_parser::TextRange range);
std::optional<vlog_semantic::classes::ClassSite> find_class(vlog_parser::ast::List<vlog_parser::ast::Item> items,
                                                            std::string_view name,
                                                            std::optional<vlog_parser::TextRange> wanted);
// The classes that the name at the offset stands for.
std::vector<Item> classes_at(const state::Workspace& workspace, const state::Document& document, std::string_view uri,
                             std::uint32_t offset);
// The supertypes: the `extends` base first, then each `implements` entry.
std::vector<Item> bases_of(const state::Workspace& workspace, const state::Document& document, std::string_view uri,
                           const Item& item, hierarchy::OffsetOf offset_of);
std::vector<Item> subtypes(const state::Workspace& workspace, const Item& item);

// The prepare request at a caret of an open document: none for the editor's null.
std::optional<std::vector<Item>> prepare(const state::Workspace& workspace, const state::Document& document,
                                         std::string_view uri, std::uint32_t offset, hierarchy::OffsetOf offset_of);
// The supertypes of an item whose file may be open or only on disk.
std::vector<Item> supertypes(const state::Workspace& workspace, const Item& item, hierarchy::OffsetOf offset_of);

}  // namespace tarvex_server::features::type_hierarchy
