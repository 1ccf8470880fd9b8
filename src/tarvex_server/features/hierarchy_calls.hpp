// The call hierarchy of tasks and functions: who calls a subroutine, and what it calls, across the open documents
// and the indexed files. An item carries its kind, name and offset, so that a later request finds the same
// declaration again after the text moved.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvex_server/features/hierarchy.hpp"
#include "tarvex_server/state/workspace.hpp"
#include "vlog_semantic/workspace/tables.hpp"

namespace tarvex_server::features::hierarchy::tf {

// "function", "task", "package", "class": the words of the data record, in the order of `DataKind`.
std::string_view word_of(DataKind kind);
std::optional<DataKind> data_kind_of(std::string_view word);

// An analysed document: an open one used in place, or one made from the file for this request.
class Analysis {
 public:
  static Analysis open(const state::Document& document) {
    Analysis analysis;
    analysis.open_ = &document;
    return analysis;
  }
  static Analysis disk(state::Document document) {
    Analysis analysis;
    analysis.disk_ = std::make_unique<state::Document>(std::move(document));
    return analysis;
  }

  const state::Document& document() const { return open_ ? *open_ : *disk_; }

 private:
  Analysis() = default;

  const state::Document* open_ = nullptr;
  std::unique_ptr<state::Document> disk_;
};

std::optional<Analysis> load_path(const state::Workspace& workspace, const base::Path& path);

// An item of a task, function, package or class of an analysed document, with its detail and data.
std::optional<Item> built(const std::string& uri, const state::Document& document, vlog_semantic::SymbolId symbol,
                          DataKind kind, std::uint32_t protocol_kind);

// Items of indexed definitions; each file is analysed at most once per request.
class Loaded {
 public:
  explicit Loaded(const state::Workspace& workspace) : workspace_(workspace) {}

  std::optional<Item> item(const vlog_semantic::workspace::Def& def);

 private:
  const state::Workspace& workspace_;
  std::map<base::Path, std::optional<Analysis>> analyses_;
};

// The declaration that the item stands for.
struct Target {
  Analysis analysis;
  vlog_semantic::SymbolId symbol{};
};
std::optional<Target> target(const state::Workspace& workspace, const Item& item, const ItemData& data,
                             OffsetOf offset_of);

// The innermost task or function body around the offset.
std::optional<vlog_semantic::ScopeId> enclosing(const vlog_semantic::Semantics& semantics, std::uint32_t offset);

// The prepare steps of this flavour: the subroutine named at the caret, then the one around it.
Preparation named_at(const state::Workspace& workspace, const state::Document& document, std::string_view uri,
                     std::uint32_t offset);
Preparation around(const state::Document& document, std::string_view uri, std::uint32_t offset);

}  // namespace tarvex_server::features::hierarchy::tf

namespace tarvex_server::features::hierarchy::calls {

// Whether a reference already known to name the subroutine calls it.
bool is_call(const state::Document& document, vlog_semantic::ReferenceId reference);

std::vector<IncomingCall> incoming(const state::Workspace& workspace, const Item& item, const ItemData& data,
                                   OffsetOf offset_of);
std::vector<OutgoingCall> outgoing(const state::Workspace& workspace, const Item& item, const ItemData& data,
                                   OffsetOf offset_of);

}  // namespace tarvex_server::features::hierarchy::calls
