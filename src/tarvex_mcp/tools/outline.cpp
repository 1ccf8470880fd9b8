#include "tarvex_mcp/tools/outline.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/interface.hpp"
#include "tarvex_mcp/tools/names.hpp"

namespace tarvex_mcp::tools::outline {
namespace {

const std::string* text_argument(const json::Json& arguments, std::string_view name) {
  const json::Json* value = json::member(arguments, name);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string refused_words(const interface::Refused& refused, Narrowing narrowing) {
  const auto* several = std::get_if<interface::Several>(&refused);
  if (several == nullptr) return std::get<std::string>(refused);
  return fmt::format(
      "`{}` is declared {} times ({}); {}.", several->name, several->sites.size(), base::join(several->sites, ", "),
      narrowing == Narrowing::FileArgument ? "outline one `file` instead" : "read one file's outline resource");
}

}  // namespace

Answer unit(project::Project& project, std::string_view name, Narrowing narrowing) {
  base::Result<std::vector<std::string>, interface::Refused> lines = interface::unit_outline(project, name);
  if (!lines) return {.error = true, .text = refused_words(lines.error(), narrowing)};
  render::capped(*lines, 300);
  return {.text = Answer::lines(*lines)};
}

void tree(const project::analysis::Analysis& analysis, std::span<const vlog_semantic::DocumentSymbol> nodes,
          std::size_t depth, std::vector<std::string>& lines) {
  const auto& symbols = analysis.semantics.symbols;
  for (const vlog_semantic::DocumentSymbol& node : nodes) {
    if (!symbols.contains(node.symbol)) continue;
    const vlog_semantic::Symbol& symbol = symbols[node.symbol];
    const auto [first, last] = analysis.line_span(symbol.range.start, symbol.range.end);
    lines.push_back(fmt::format("{}{} {}  {}", std::string(2 * depth, ' '), names::kind_word(symbol.kind), symbol.name,
                                render::lines(first, last)));
    tree(analysis, node.children, depth + 1, lines);
  }
}

Answer outline(project::Project& project, const json::Json& arguments) {
  const std::string* file = text_argument(arguments, "file");
  const std::string* unit = text_argument(arguments, "unit");
  if ((file == nullptr) == (unit == nullptr)) return {.error = true, .text = "give exactly one of `file` and `unit`."};
  if (unit != nullptr) return outline::unit(project, base::trim(*unit), Narrowing::FileArgument);
  const base::Result<base::Path> path = project::Project::resolve(project.reach(), *file);
  if (!path) return {.error = true, .text = path.error()};
  const base::Result<std::shared_ptr<const project::analysis::Analysis>> analysis = project.analysis(*path);
  if (!analysis) return {.error = true, .text = analysis.error()};
  std::vector<std::string> lines;
  for (const vlog_parser::ParseDiagnostic& error : (*analysis)->errors) {
    lines.push_back(fmt::format("error {}: {}", error.line, render::one_line(error.message)));
  }
  tree(**analysis, (*analysis)->semantics.outline_of(vlog_semantic::ScopeId{0}), 0, lines);
  render::capped(lines, 300);
  return {.text = Answer::lines(lines)};
}

}  // namespace tarvex_mcp::tools::outline
