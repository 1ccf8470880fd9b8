#include "tarvex_mcp/tools/read.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/names.hpp"
#include "tarvex_mcp/tools/read_item.hpp"

namespace tarvex_mcp::tools::read {
namespace {

constexpr std::string_view BlockKeywords[] = {"always", "initial", "final", "assign"};

Answer refusal(std::string message) { return {.error = true, .text = std::move(message)}; }

const std::string* text_argument(const json::Json& arguments, std::string_view name) {
  const json::Json* value = json::member(arguments, name);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

struct Match {
  base::Path path;
  std::string shown;  // "file:line"
};

// The one file that declares what the selector names, found from the project's declarations.
base::Result<base::Path> declaring_file(project::Project& project, std::string_view item) {
  const auto [name, line] = TRY(read_item::split_line(item));
  if (line && std::ranges::find(BlockKeywords, name) != std::end(BlockKeywords)) {
    return base::fail(fmt::format("`{}` names a block by its line; give its `file`.", base::echoed(item)));
  }
  const auto [kind, bare] = read_item::split_kind(name);
  std::vector<base::Path> candidates;
  for (const names::Declaration& declaration : names::declarations_walking(project, bare)) {
    if (declaration.kind == "macro") continue;
    if (std::ranges::find(candidates, declaration.path) == candidates.end()) candidates.push_back(declaration.path);
  }
  std::vector<Match> matches;
  for (const base::Path& path : candidates) {
    const std::shared_ptr<const project::analysis::Analysis> analysis = TRY(project.analysis(path));
    std::vector<vlog_semantic::SymbolId> symbols = read_item::matching(*analysis, bare, kind, line);
    if (symbols.empty() && line && bare.starts_with('\\')) {
      symbols = read_item::matching(*analysis, read_item::split_kind(item).second, kind, std::nullopt);
    }
    for (const vlog_semantic::SymbolId id : symbols) {
      const std::uint32_t offset = analysis->semantics.symbols[id].name_range.start;
      matches.push_back(
          {path, fmt::format("{}:{}", project.relative(path), analysis->line_span(offset, offset).first)});
    }
  }
  if (matches.empty()) return base::fail(names::no_declaration(project, bare));
  if (matches.size() > 1) {
    std::vector<std::string> shown;
    for (const Match& match : matches) shown.push_back(match.shown);
    return base::fail(fmt::format("`{}` is declared {} times ({}); give `file`, and `name@LINE` within one file.", item,
                                  matches.size(), base::join(shown, ", ")));
  }
  return std::move(matches.front().path);
}

}  // namespace

Answer read(project::Project& project, const json::Json& arguments) {
  const std::string* item_argument = text_argument(arguments, "item");
  const std::string_view item = item_argument == nullptr ? "" : base::trim(*item_argument);
  if (item.empty()) return refusal("`item` is empty.");
  const std::string* file = text_argument(arguments, "file");
  const base::Result<base::Path> path =
      file != nullptr ? project::Project::resolve(project.reach(), *file) : declaring_file(project, item);
  if (!path) return refusal(path.error());

  const std::string shown = project.relative(*path);
  const base::Result<std::shared_ptr<const project::analysis::Analysis>> analysis = project.analysis(*path);
  if (!analysis) return refusal(analysis.error());
  const base::Result<read_item::Selection> selected = read_item::select(**analysis, item);
  if (!selected) return refusal(fmt::format("{} in `{}`.", selected.error(), shown));
  const auto [first, last] = (*analysis)->line_span(selected->start, selected->end);
  std::string text = fmt::format("{}:{}\n{}", shown, render::lines(first, last),
                                 project::analysis::Analysis::slice((*analysis)->text, selected->start, selected->end));
  if (!text.ends_with('\n')) text += '\n';
  return {.text = std::move(text)};
}

}  // namespace tarvex_mcp::tools::read
