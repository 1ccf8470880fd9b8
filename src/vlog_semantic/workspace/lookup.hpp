// The question that a file asks of the project for a name that it does not declare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/table.hpp"
#include "vlog_semantic/model.hpp"

namespace vlog_semantic::workspace {

struct Lookup {
  std::string name;
  std::string qualifier;                // the base class, as written, that it may be inherited from; or empty
  std::vector<std::string> candidates;  // where to look, in order: `m`, `p::*`, `p::t::x`
  bool hierarchical = false;            // the last candidate is a hierarchical path

  friend bool operator==(const Lookup&, const Lookup&) = default;
};

enum class LookupId : std::uint32_t {};

// Whether the reference, `External` or `Inherited`, asks exactly this question.
bool asks(const Lookup& lookup, const Reference& reference);

// Gathers the distinct lookups of one file, in the order they first occur. A file asks the same question
// over and over (a netlist, once for every port of every cell), and each is stored and answered once.
class LookupSet {
 public:
  LookupId add(const Lookup& lookup);
  // The reference is `External` or `Inherited`.
  LookupId add(const Reference& reference);

  base::Table<LookupId, Lookup> finish() && { return std::move(lookups_); }

 private:
  base::Table<LookupId, Lookup> lookups_;
  std::unordered_multimap<std::size_t, LookupId> by_hash_;
};

}  // namespace vlog_semantic::workspace
