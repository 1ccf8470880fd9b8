// The one gate of every port refactoring. An operation plans small text edits into a `Plan`, says what shape each
// touched file must have afterwards, and `finish` settles, verifies and re-reads the result before it hands out
// anything; any doubt refuses the whole operation.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/check/shifts.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::ports {

// What one file says about one module's ports: its declared ports when it declares the module, and the
// connection names of each instance (the port of a named connection, "*" for `.*`, empty for one by position).
struct Shape {
  struct Instance {
    std::string name;
    std::vector<std::string> connections;

    friend bool operator==(const Instance&, const Instance&) = default;
  };

  std::optional<std::vector<std::string>> ports;
  std::vector<Instance> instances;

  friend bool operator==(const Shape&, const Shape&) = default;
};

// A note of a port refactoring that names lines of one file (ascending), or that names no one place.
Warning note_at(const base::Path& file, std::vector<std::uint32_t> lines, std::string sentence);
Warning note(std::string sentence);

struct Plan {
  std::vector<PositionEdits> edits;  // one entry per file, in the order the files were first given edits
  std::vector<Warning> warnings;
  std::vector<std::pair<std::size_t, Shape>> expected;
  std::vector<check::Gaining> gaining;  // connections of ports that the module gains, already written
  std::size_t count = 0;

  void add(std::size_t file, std::vector<TextEdit> file_edits);
  // Sorts each file's edits, refuses overlaps, then sorts the files by position.
  static base::Result<void> settle(std::span<PositionEdits> edits);
};

struct Finished {
  RefactorEdit edit;
  std::size_t count = 0;
};

// A port refactoring ready to be offered or applied: its title and its verified edits.
struct PortAction {
  std::string title;
  RefactorEdit edit;
};

Shape shape(std::string_view text, std::string_view module);
Shape shape_of(vlog_parser::ast::List<vlog_parser::ast::Item> items, std::string_view module);
// The connection names of one instance as a shape lists them.
std::vector<std::string> connection_names(const vlog_parser::ast::Instance& instance);

// `description` names the operation as the object of "for", as in "adding port `en` to `fifo`".
base::Result<Finished> finish(scope::Scope& scope, Plan plan, std::string_view module, std::string_view description);

// "no instantiation in scope", "updates 1 instantiation", "updates 3 instantiations".
std::string sites_phrase(std::size_t count);
// The plural ending of a count.
std::string_view plural(std::size_t count);

}  // namespace vlog_refactor::ports
