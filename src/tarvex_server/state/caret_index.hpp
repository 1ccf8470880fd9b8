// The lookups index of the files that the refactorings at a caret read, kept from one request to the next. While
// the caret stays in one module the same files are read again and again, and only the document being typed in
// changes: its digest alone is filed again, where building the index anew would digest and file every one of them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/function_ref.hpp"
#include "base/path.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::state {

class CaretIndex {
 public:
  // Above this much text the files are not kept: a scope then builds its own index.
  static constexpr std::size_t MaxBytes = 16 << 20;

  // The digest of exactly this text under this path.
  using Digest = base::FunctionRef<vlog_semantic::workspace::FileFacts(const base::Path&, std::string_view)>;

  // Brings the index to exactly these files with these texts, digesting only those it does not hold with the same
  // text, and lends it until `give_back`. None while it is lent, or when the texts are too large to keep.
  const vlog_semantic::workspace::WorkspaceIndex* lend(std::span<const vlog_refactor::scope::Source> sources,
                                                       Digest digest);
  void give_back() { lent_ = false; }

  // Whether the index holds the path's digest of exactly this text.
  bool indexed_from(const base::Path& path, std::string_view text) const;

 private:
  struct Held {
    base::Path path;
    std::string text;
  };

  void clear();

  vlog_semantic::workspace::WorkspaceIndex index_ = vlog_semantic::workspace::WorkspaceIndex::for_lookups({});
  std::vector<Held> held_;  // ascending by path, one per file of the index
  bool lent_ = false;
};

}  // namespace tarvex_server::state
