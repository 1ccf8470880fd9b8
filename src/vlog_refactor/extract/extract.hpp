// Extracting a module: a run of whole items moves out of a module body into a new module, and an instantiation of
// it takes their place. The new module goes into a file of its own beside the source, or, for an editor that
// cannot create files, right below the module it came from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "vlog_parser/ast.hpp"
#include "vlog_refactor/edit.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::extract {

namespace ast = vlog_parser::ast;

// What the editor may offer at a selection.
struct ExtractSite {
  std::string module;
  std::string default_name;
  // Whose declaring files the extraction needs: the module, what the selection instantiates, the packages the
  // module imports. The caller adds the new name.
  std::vector<std::string> needed_names;
};

std::optional<ExtractSite> extract_site(std::string_view text, std::uint32_t start, std::uint32_t end);
std::optional<ExtractSite> extract_site_in(ast::List<ast::Item> items, std::optional<ast::Fragment> fragment,
                                           std::string_view text, std::uint32_t start, std::uint32_t end);

// Why a selection that widens to whole items of one module body may still not move: the sentence of the first
// item that must stay. None where the selection is no such run of items, or where every item may move.
std::optional<std::string> unmovable_at(std::string_view text, std::uint32_t start, std::uint32_t end);
std::optional<std::string> unmovable_in(ast::List<ast::Item> items, std::optional<ast::Fragment> fragment,
                                        std::string_view text, std::uint32_t start, std::uint32_t end);

// The module names the item instantiates, through generate constructs, each once.
void collect_instantiated(const ast::Item& item, std::vector<std::string>& names);

struct Selection {
  base::Path path;
  std::uint32_t start = 0, end = 0;  // either order
};

struct Options {
  std::string name;        // of the new module, and of its file
  bool same_file = false;  // the editor cannot create files
};

base::Result<RefactorEdit> extract_module(std::span<const scope::Source> sources, const Selection& selection,
                                          const Options& options, scope::KnownFacts* known = nullptr,
                                          scope::Naming naming = {});

// Empty when the range is reversed, past the end or not on character boundaries.
std::string_view slice(std::string_view text, std::uint32_t start, std::uint32_t end);
// The text ending in exactly one `eol` where it ended in a line feed or nothing.
std::string ensure_newline(std::string_view text, std::string_view eol);

}  // namespace vlog_refactor::extract
