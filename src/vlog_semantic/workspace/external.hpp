// Finishes, against the index, the references that a file cannot resolve by itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "base/table.hpp"
#include "vlog_semantic/semantics.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace vlog_semantic::workspace {

// The first candidate that finds anything decides; the qualifier comes last. There are several definitions only
// when that one place declares the name more than once.
Defs resolve_fact(const WorkspaceIndex& index, const Lookup& lookup);

struct ExternalTarget {
  std::vector<Def> defs;

  bool is_unresolved() const { return defs.empty(); }
  bool is_several() const { return defs.size() > 1; }
  // Null unless there is exactly one.
  const Def* one() const { return defs.size() == 1 ? &defs.front() : nullptr; }
};

// A symbol of the file itself, or one or more definitions of the index.
using Definition = std::variant<const Symbol*, Defs>;

// The targets of one file's references in one state of an index. They are copies and outlive that state, but their
// FileIds do not: resolve again after the index has changed.
class ExternalResolutions {
 public:
  struct Entry {
    ReferenceId reference{};
    const ExternalTarget* target = nullptr;
  };

  // Every `External` reference has a target, if only an unresolved one; an `Inherited` one, only when it is found.
  const ExternalTarget* get(ReferenceId reference) const;
  // Ascending by reference.
  std::vector<Entry> iter() const;
  // What the reference at the offset names, or else the symbol that is declared there.
  std::optional<Definition> definition_of(const Semantics& model, std::uint32_t offset) const;

 private:
  using Targets = base::Table<LookupId, ExternalTarget>;

  friend ExternalResolutions resolve_external(const Semantics& model, const WorkspaceIndex& index);
  friend ExternalResolutions resolve_external(const Semantics& model, const WorkspaceIndex& index,
                                              const FileFacts& digest);
  void answer(const WorkspaceIndex& index, std::span<const Lookup> lookups);
  void drop_unanswered_inherited(const Semantics& model);

  base::Table<ReferenceId, std::optional<LookupId>> lookups_;
  Targets targets_;
};

ExternalResolutions resolve_external(const Semantics& model, const WorkspaceIndex& index);
// The same for a model whose digest is at hand: the digest's lookups are answered instead of being gathered again.
// A digest that does not ask, reference by reference, what the model asks is not read.
ExternalResolutions resolve_external(const Semantics& model, const WorkspaceIndex& index, const FileFacts& digest);

}  // namespace vlog_semantic::workspace
