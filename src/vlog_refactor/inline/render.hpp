// The text that replaces an inlined instantiation: the module's body as written, with its ports replaced by what
// the instance connected, its parameters as `localparam`s and, when a name would collide, every declared name
// prefixed by the instance's.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/inline/site.hpp"
#include "vlog_refactor/inline/source.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/semantics.hpp"

namespace vlog_refactor::inlining::render {

struct Inlined {
  std::string replacement;
  std::vector<std::string> prefixed;
  std::vector<std::string> import_lines;
};

// Replacements in the declaring file, sorted, at most one per range.
class Rewrite {
 public:
  static Rewrite read(std::vector<TextEdit> edits);
  std::string apply(std::string_view text, TextRange range) const;

 private:
  std::vector<TextEdit> edits_;
};

// What the instantiating side contributes.
struct Parent {
  std::string_view module;                    // the holding module's name
  std::vector<std::string_view> names;        // every symbol of the instantiating file
  std::vector<std::string_view> comments;     // written inside the instantiation
  std::vector<std::string> imports;           // those the holding module writes, "pkg::item"
  const vlog_semantic::Semantics* semantics;  // of the instantiating file
  std::string_view eol = "\n";                // how the instantiating file ends its lines
};

base::Result<Inlined> inline_body(std::string_view text, const vlog_semantic::Semantics& semantics,
                                  const source::Source& source, const site::Site& site, const Parent& parent);

}  // namespace vlog_refactor::inlining::render

namespace vlog_refactor::inlining {

base::Result<render::Inlined> plan(scope::Scope& scope, std::size_t parent, std::size_t definition,
                                   const site::Site& site, const source::Source& source);

}  // namespace vlog_refactor::inlining
