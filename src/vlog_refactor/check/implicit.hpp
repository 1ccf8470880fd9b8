// What every connection that involves the old or the new name binds, on both sides, in one state of one file; and
// the few texts a rename inserts to keep such connections intact.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/ast.hpp"
#include "vlog_refactor/check/print.hpp"
#include "vlog_refactor/rename/sites.hpp"

namespace vlog_refactor::check::implicit {

struct BindingView {
  const vlog_parser::ast::SourceFile* tree = nullptr;
  const vlog_semantic::Semantics* semantics = nullptr;
  const vlog_semantic::workspace::ExternalResolutions* external = nullptr;
  const vlog_semantic::workspace::WorkspaceIndex* index = nullptr;
  const base::Path* path = nullptr;
  const Shifts* shifts = nullptr;
};

// In the order of its variants, then of its contents.
struct Bound {
  enum class Kind : std::uint8_t { At, Unbound, Expression, Name } kind = Kind::Unbound;
  std::vector<Location> at;  // sorted, never empty for `At`
  std::string name;

  static Bound unbound() { return {}; }
  friend bool operator==(const Bound& a, const Bound& b);
  friend std::weak_ordering operator<=>(const Bound& a, const Bound& b);
};

struct Binding {
  std::uint32_t start = 0, end = 0;  // the instance's name, moved
  Bound formal, actual;
  std::string instance;
};

std::vector<Binding> bindings(const BindingView& view, std::string_view old_name, std::string_view new_name);

enum class Form { ParenthesisedName, Comma, FullConnection, CommaAndFullConnection };

// Which of the inserted forms a text is, each name being the old or the new one.
std::optional<Form> template_of(std::string_view text, std::string_view old_name, std::string_view new_name);

// The stretch from the end of the last connection of an instance with `.*` to its `)`.
struct Slot {
  std::uint32_t start = 0, end = 0;

  // Whether an insertion at the position lies in it, after nothing but white space and comments.
  bool takes(std::string_view text, std::uint32_t position) const;
};

}  // namespace vlog_refactor::check::implicit
