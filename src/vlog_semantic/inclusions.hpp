// What a file includes and which packages it opens with `::*`, for the rule that must not call a name undeclared
// when an unknown package may have brought it in, and which files it includes inside a class body, whose tasks and
// functions are then methods. Nothing is preprocessed, so each is what is written anywhere in the file.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vlog_parser/lexer.hpp"

namespace vlog_semantic::inclusions {

struct Inclusions {
  std::vector<std::string> included;  // the file names that its `include directives end with
  std::vector<std::string> imported;  // the packages that it imports with `::*`
  std::vector<std::string> declared;  // the packages that it declares
  std::vector<std::string> in_class;  // those of `included` whose directive stands inside a class body

  bool empty() const { return included.empty() && imported.empty() && declared.empty(); }

  friend bool operator==(const Inclusions&, const Inclusions&) = default;
};

// In text order, repeats kept. `tokens` may be empty, for a text that does not lex.
Inclusions of(const vlog_parser::TokenList& tokens);

// One file of a project: the last component of its path, and what it includes and imports.
struct Source {
  std::string_view file_name;
  const Inclusions* inclusions = nullptr;
};

// The file names that the files with a `::*` import of a package that no file declares include, then those that
// these include, and so on. Files are known by their names alone, since the include directories are not.
std::set<std::string, std::less<>> open_to_unknown_imports(std::span<const Source> files);

// The file names that the files include inside a class body, then those that these include, and so on.
std::set<std::string, std::less<>> included_in_classes(std::span<const Source> files);

}  // namespace vlog_semantic::inclusions
