// What the rules that compare a declaration with the name of its file share.
#pragma once

#include <optional>
#include <string_view>

#include "vlog_linter/context.hpp"

namespace vlog_linter {

struct FileName {
  std::string_view stem;   // without the extension
  std::string_view shown;  // the whole name, or the stem when the extension is not UTF-8
};

// None for a text without a name, and for a stem that is not UTF-8.
std::optional<FileName> file_name_of(const LintContext& context);

// Null unless the file has exactly one top-level item of that kind.
template <class Kind>
const Kind* only_top_level(const LintContext& context) {
  const Kind* only = nullptr;
  for (const ast::Item& item : context.tree().items) {
    if (!item.is<Kind>()) continue;
    if (only) return nullptr;
    only = &item.as<Kind>();
  }
  return only;
}

}  // namespace vlog_linter
