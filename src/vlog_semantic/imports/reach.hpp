// The names used in and below a scope that its imports could have supplied.
#pragma once

#include <algorithm>
#include <string_view>

#include "base/flat_map.hpp"
#include "vlog_semantic/imports/packages.hpp"

namespace vlog_semantic::imports {

// The evidence that an import is used.
struct Mark {
  bool sure = false;
  // Optional: the first use that may as well be a member of a base class in another file.
  const Reference* unsure = nullptr;

  void add(const Mark& other) {
    sure |= other.sure;
    if (other.unsure) unsure = unsure ? std::min(unsure, other.unsure) : other.unsure;
  }
};

struct Reach {
  base::FlatMap<std::string_view, Mark> names;
  Mark unexplained;  // by the names that no package is known to provide
  bool has_wildcard_connection = false;
};

// Fails, with a sentence, when the scope's text depends on the preprocessor.
base::Result<void> require_plain_text(const Semantics& model, const vlog_parser::TokenList& tokens, ScopeId scope);

Reach reach_of(const Semantics& model, const vlog_parser::TokenList& tokens, ScopeId scope, Packages& packages);

}  // namespace vlog_semantic::imports
