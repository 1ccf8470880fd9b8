#include "tarvex_mcp/tools/find.hpp"

#include <algorithm>
#include <map>
#include <variant>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/mentions.hpp"
#include "tarvex_mcp/tools/names.hpp"
#include "tarvex_mcp/tools/source.hpp"
#include "vlog_parser/line_index.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/references.hpp"

namespace tarvex_mcp::tools::find {
namespace {

namespace leftovers = vlog_refactor::drive::mentions;

constexpr std::size_t MaxTargets = 5;
constexpr std::size_t MaxLines = 300;

// Why the uses of a declaration are not listed: the engine's refusal, said of a search instead of a rename.
std::string search_words(const vlog_refactor::Refusal& refusal) {
  using Kind = vlog_refactor::Refusal::Kind;
  switch (refusal.kind) {
    case Kind::NoSymbol:
      return "there is no symbol at this position.";
    case Kind::NotIndexed:
      return fmt::format("{} is not one of the files tarvex indexes; nothing outside the project scope is followed.",
                         refusal.subject);
    case Kind::DeclaredTwice:
      return fmt::format("`{}` is declared {}; tarvex will not guess which declaration this position means.",
                         refusal.subject, vlog_refactor::in_several_files(refusal.files));
    case Kind::DeclaredOutside:
      return fmt::format("`{}` is declared outside the files tarvex indexes, so its uses cannot all be listed.",
                         refusal.subject);
    case Kind::Other:
      break;
  }
  return refusal.sentence;
}

std::string declaration_line(const names::Declaration& declaration, std::string_view member) {
  return fmt::format("{} {} {}:{}", declaration.kind, member, declaration.file, declaration.line);
}

const source::WholeSet::Text* text_of(const source::WholeSet& set, const base::Path& path) {
  const auto found = std::ranges::lower_bound(set.texts, path, {}, &source::WholeSet::Text::path);
  return found != set.texts.end() && found->path == path ? &*found : nullptr;
}

struct MemberScope {
  std::optional<std::vector<base::Path>> homes;
  std::optional<std::string> module;  // the one module around every declaration
};

// Where a bare spelling may still mean one of the declarations; none when it may mean one anywhere.
std::optional<MemberScope> member_scope(const source::WholeSet& set,
                                        const std::vector<names::Declaration>& declarations,
                                        std::span<const base::Path> use_paths) {
  std::vector<vlog_refactor::rename::home::HomeQuery> queries;
  for (const names::Declaration& declaration : declarations) {
    if (declaration.kind == "macro" || declaration.kind == "module" || declaration.kind == "program" ||
        declaration.kind == "interface") {
      return std::nullopt;
    }
    const source::WholeSet::Text* text = text_of(set, declaration.path);
    if (text == nullptr) return std::nullopt;
    std::optional<std::string> module = vlog_refactor::ports::enclosing_module(text->text, declaration.offset);
    if (!module) return std::nullopt;
    queries.push_back({declaration.path, std::move(module)});
  }
  MemberScope scope;
  if (!queries.empty() &&
      std::ranges::all_of(queries, [&](const auto& query) { return query.module == queries[0].module; })) {
    scope.module = queries[0].module;
  }
  scope.homes = vlog_refactor::rename::home::home_sets_for(set.texts, queries, use_paths);
  return scope;
}

std::vector<std::string> with_uses(project::Project& project, project::CallFacts& call,
                                   const std::vector<names::Declaration>& declarations, std::string_view name) {
  if (!project.walked) project.refresh(true);
  const auto [unit, member] = names::qualified(name);
  const source::WholeSet set = source::WholeSet::read(project);

  std::vector<vlog_refactor::references::Target> targets;
  for (const names::Declaration& declaration : declarations) {
    if (declaration.kind != "macro" && targets.size() < MaxTargets)
      targets.push_back({declaration.path, declaration.offset});
  }
  const std::vector<vlog_refactor::references::Uses> results =
      vlog_refactor::references::find_references_batch_with(set.texts, targets, &call, source::naming(project));

  std::vector<leftovers::Uses> uses;
  std::map<base::Path, std::size_t> entry_of;  // position in `uses`
  std::vector<std::string> lines;
  std::size_t handled = 0;
  std::size_t non_macro = 0;
  for (const names::Declaration& declaration : declarations) {
    lines.push_back(declaration_line(declaration, member));
    if (declaration.kind == "macro") continue;
    ++non_macro;
    if (handled == targets.size()) continue;
    const vlog_refactor::references::Uses& result = results[handled++];
    if (const vlog_refactor::Refusal* refusal = std::get_if<vlog_refactor::Refusal>(&result)) {
      lines.push_back("  uses not listed: " + render::one_line(search_words(*refusal)));
      continue;
    }
    std::vector<render::Site> sites;
    std::optional<vlog_parser::LineIndex> own_lines;
    const vlog_parser::LineIndex* line_index = nullptr;
    // The uses come in path order: each file's text, lines and entry are looked up once.
    const source::WholeSet::Text* text = nullptr;
    std::string shown;
    leftovers::Uses* entry = nullptr;
    for (const auto& [path, range] : std::get<0>(result)) {
      if (text == nullptr || !(text->path == path)) {
        text = text_of(set, path);
        if (text == nullptr) continue;
        line_index = call.lines_of(path, text->text);
        if (line_index == nullptr) line_index = &own_lines.emplace(text->text);
        shown = project.relative(path);
        const auto found = entry_of.find(path);
        if (found != entry_of.end()) {
          entry = &uses[found->second];
        } else {
          entry_of.emplace(path, uses.size());
          entry = &uses.emplace_back(leftovers::Uses{path, {}});
        }
      }
      const std::span<const std::uint32_t> starts = line_index->line_starts();
      const std::uint32_t offset = std::min<std::uint32_t>(range.start, text->text.size());
      sites.push_back({shown, static_cast<std::uint32_t>(std::ranges::upper_bound(starts, offset) - starts.begin())});
      entry->ranges.push_back(range);
    }
    for (const std::string& group : render::by_file(sites)) lines.push_back("  " + group);
  }
  if (non_macro > MaxTargets)
    lines.push_back(fmt::format("uses listed for {} of {} declarations", MaxTargets, non_macro));

  std::vector<base::Path> use_paths;
  for (const leftovers::Uses& entry : uses) use_paths.push_back(entry.path);
  const std::optional<MemberScope> scope = member_scope(set, declarations, use_paths);
  std::optional<std::string_view> qualifier = unit;
  if (!qualifier && scope && scope->module) qualifier = *scope->module;
  std::optional<std::span<const base::Path>> homes;
  if (scope && scope->homes) homes = *scope->homes;
  const auto lines_of = [&](const base::Path& path, std::string_view text) { return call.lines_of(path, text); };
  const leftovers::Mentions found = leftovers::find({.texts = set.texts,
                                                     .name = member,
                                                     .uses = uses,
                                                     .homes = homes,
                                                     .qualifier = qualifier,
                                                     .declaring = declarations.front().path,
                                                     .known_lines = lines_of},
                                                    [&](const base::Path& path) { return project.relative(path); });
  std::ranges::move(mentions::block(found), std::back_inserter(lines));
  if (const std::optional<std::string> warning = source::WholeSet::warning(set.set_aside, project)) {
    render::warnings(lines, std::vector<std::string>{*warning});
  }
  return lines;
}

}  // namespace

Answer find(project::Project& project, const json::Json& arguments) {
  const json::Json* given = json::member(arguments, "name");
  std::string_view name =
      given != nullptr && given->is_string() ? base::trim(given->get_ref<const std::string&>()) : "";
  // A macro may be asked for as it is used, with its backtick.
  while (name.starts_with('`')) name.remove_prefix(1);
  if (name.empty()) return {.error = true, .text = "`name` is empty."};
  const json::Json* refs = json::member(arguments, "refs");
  const bool with_refs = refs != nullptr && refs->is_boolean() && refs->get<bool>();
  // The files analysed for their declarations are those the uses are searched in.
  project::CallFacts call(project);
  const std::vector<names::Declaration> declarations =
      names::declarations_walking(project, name, with_refs ? &call : nullptr);
  if (declarations.empty()) return {.error = true, .text = names::no_declaration(project, name)};
  std::vector<std::string> lines;
  if (with_refs) {
    lines = with_uses(project, call, declarations, name);
  } else {
    const std::string_view member = names::qualified(name).second;
    for (const names::Declaration& declaration : declarations) lines.push_back(declaration_line(declaration, member));
  }
  render::capped(lines, MaxLines);
  return {.text = Answer::lines(lines)};
}

}  // namespace tarvex_mcp::tools::find
