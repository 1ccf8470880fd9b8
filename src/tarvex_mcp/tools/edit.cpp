#include "tarvex_mcp/tools/edit.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/apply.hpp"
#include "tarvex_mcp/project/paths.hpp"
#include "tarvex_mcp/project/project.hpp"
#include "tarvex_mcp/render.hpp"
#include "tarvex_mcp/tools/mentions.hpp"
#include "tarvex_mcp/tools/names.hpp"
#include "tarvex_mcp/tools/read_item.hpp"
#include "vlog_refactor/drive/rename.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/references.hpp"

namespace tarvex_mcp::tools::edit {
namespace {

namespace leftovers = vlog_refactor::drive::mentions;

Answer refusal(std::string message) { return {.error = true, .text = std::move(message)}; }

std::string_view text_argument(const json::Json& arguments, std::string_view name) {
  const json::Json* value = json::member(arguments, name);
  return value != nullptr && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : "";
}

std::vector<base::Path> changed_paths(const apply::Plan& plan) {
  std::vector<base::Path> paths;
  for (const apply::Change& change : plan.changes) paths.push_back(change.path);
  return paths;
}

// The texts as they will be after the write. Both lists are in path order, so one walk pairs them.
std::vector<source::WholeSet::Text> texts_after(const source::WholeSet& set, const apply::Plan& plan) {
  std::vector<const apply::Change*> changes;
  for (const apply::Change& change : plan.changes) changes.push_back(&change);
  std::ranges::stable_sort(changes, {}, [](const apply::Change* change) -> const base::Path& { return change->path; });
  std::vector<source::WholeSet::Text> texts;
  texts.reserve(set.texts.size());
  auto change = changes.begin();
  for (const source::WholeSet::Text& text : set.texts) {
    while (change != changes.end() && (*change)->path < text.path) ++change;
    const bool changed = change != changes.end() && (*change)->path == text.path;
    texts.push_back({text.path, changed ? (*change)->after : text.text});
  }
  return texts;
}

}  // namespace

base::Result<source::WholeSet> whole_set(const project::Project& project, const std::optional<base::Path>& file,
                                         std::span<const std::string_view> names) {
  source::WholeSet set = source::WholeSet::read(project, file);
  // A file that cannot be read now may spell the name as well as one that does.
  if (const std::optional<tarvex_project::Mention> mention =
          tarvex_project::first_mention(set.set_aside, names, tarvex_project::Unread::Mentions)) {
    if (mention->unread) {
      return base::fail(fmt::format(
          "`{}` (skipped: {}) cannot be read now ({}), so it may reference `{}`; tarvex-mcp will not edit around a "
          "file it cannot index; nothing written.",
          project.relative(mention->file->path), mention->file->reason, *mention->unread, mention->word));
    }
    return base::fail(fmt::format(
        "`{}` (skipped: {}) may reference `{}`; tarvex-mcp will not edit around a file it cannot index; nothing "
        "written.",
        project.relative(mention->file->path), mention->file->reason, mention->word));
  }
  return set;
}

std::map<base::Path, std::vector<vlog_parser::TextRange>> written_ranges(const vlog_refactor::RefactorEdit& edit) {
  std::map<base::Path, std::vector<vlog_parser::TextRange>> ranges;
  for (const vlog_refactor::FileEdits& file : edit.edits) {
    std::ranges::move(vlog_refactor::written_ranges(file.edits), std::back_inserter(ranges[file.path]));
  }
  return ranges;
}

base::Result<Told> write_telling(project::Project& project, vlog_refactor::RefactorEdit edit,
                                 const source::WholeSet& set, const Telling& telling, const project::CallFacts* call) {
  std::map<base::Path, std::vector<vlog_parser::TextRange>> written = written_ranges(edit);
  const std::vector<vlog_refactor::Warning> already_told = edit.warnings;
  apply::Plan plan = TRY(apply::Plan::from_refactor(set.texts, std::move(edit)));

  const std::vector<base::Path> changed = changed_paths(plan);
  std::optional<std::vector<base::Path>> homes;
  if (telling.homes) {
    const vlog_refactor::rename::home::HomeQuery query{telling.file, telling.module};
    homes = vlog_refactor::rename::home::home_sets_for(set.texts, std::span(&query, 1), changed);
  }
  std::vector<leftovers::Uses> uses;
  for (auto& [path, ranges] : written) uses.push_back({path, std::move(ranges)});
  const std::vector<source::WholeSet::Text> after = texts_after(set, plan);
  const leftovers::Mentions found =
      leftovers::find({.texts = after,
                       .name = telling.name,
                       .uses = uses,
                       .homes = homes ? std::optional<std::span<const base::Path>>(*homes) : std::nullopt,
                       .qualifier = telling.module,
                       .declaring = telling.file,
                       .told = already_told},
                      [&](const base::Path& path) { return project.relative(path); });

  const apply::Written result = TRY(apply::run(project.roots, *project.waits, plan.changes));
  if (call != nullptr) {
    std::vector<vlog_semantic::workspace::FileFacts> digests;
    std::vector<std::string_view> texts;
    for (const apply::Change& change : plan.changes) {
      if (change.create || change.after == change.before) continue;
      if (std::optional<vlog_semantic::workspace::FileFacts> facts = call->digest_after(change.path, change.after)) {
        digests.push_back(*std::move(facts));
        texts.push_back(change.after);
      }
    }
    project.wrote(std::move(digests), texts);
  }
  Told told{.written = result.changed.size() + result.created.size()};
  render::warnings(told.lines, plan.warnings);
  render::warnings(told.lines, result.leftovers);
  if (const std::optional<std::string> warning = source::WholeSet::warning(set.set_aside, project)) {
    render::warnings(told.lines, std::vector<std::string>{*warning});
  }
  std::ranges::move(mentions::block(found), std::back_inserter(told.lines));
  return told;
}

Answer rename(project::Project& project, const json::Json& arguments) {
  const std::string_view new_name = base::trim(text_argument(arguments, "new_name"));
  std::string_view argument = base::trim(text_argument(arguments, "name"));
  while (argument.starts_with('`')) argument.remove_prefix(1);
  const auto split = read_item::split_line(argument);
  if (!split) return refusal(split.error());
  const auto [name, line] = *split;

  std::optional<base::Path> file;
  if (const json::Json* given = json::member(arguments, "file"); given != nullptr && given->is_string()) {
    base::Result<base::Path> resolved =
        project::Project::resolve(project.reach(), given->get_ref<const std::string&>());
    if (!resolved) return refusal(resolved.error());
    file = std::move(*resolved);
  }

  // The files that declare the name are analysed to find it; the rename's scope takes those models again.
  project::CallFacts call(project);
  const std::vector<names::Declaration> found = names::declarations_walking(project, name, &call);
  if (found.empty()) return refusal(names::no_declaration(project, name));
  std::vector<const names::Declaration*> kept;
  for (const names::Declaration& declaration : found) {
    if ((!file || declaration.path == *file) && (!line || declaration.line == *line)) kept.push_back(&declaration);
  }
  const auto place = [](const names::Declaration& d) { return fmt::format("{}:{}", d.file, d.line); };
  if (kept.empty()) {
    std::vector<std::string> places;
    for (const names::Declaration& declaration : found) places.push_back(place(declaration));
    return refusal(fmt::format("`{}` is not declared there; its declarations: {}.", base::echoed(argument),
                               base::join(places, ", ")));
  }
  if (kept.size() > 1) {
    std::vector<std::string> places;
    for (const names::Declaration* declaration : kept) places.push_back(place(*declaration));
    return refusal(fmt::format("`{}` is declared {} times ({}); pass `file`, and `name@LINE` within one file.", name,
                               kept.size(), base::join(places, ", ")));
  }
  const names::Declaration& target = *kept.front();
  if (target.kind == "macro") return refusal(fmt::format("`{}` is a macro; tarvex does not rename macros.", name));

  const std::string_view bare = names::qualified(name).second;
  if (new_name == bare) return {.text = "renamed 0 sites in 0 files\n"};

  const std::string_view looked_for[] = {bare};
  base::Result<source::WholeSet> set = whole_set(project, target.path, looked_for);
  if (!set) return refusal(set.error());
  const vlog_refactor::drive::RenameRequest request{.sources = set->texts,
                                                    .path = target.path,
                                                    .offset = target.offset,
                                                    .new_name = new_name,
                                                    .known = &call,
                                                    .naming = source::naming(project)};
  vlog_refactor::trace::RenameTrace trace{};
  base::Result<vlog_refactor::RefactorEdit> renamed = vlog_refactor::drive::rename(request, trace);
  if (!renamed) return refusal(renamed.error());
  std::size_t sites = 0;
  for (const vlog_refactor::FileEdits& edits : renamed->edits) sites += edits.edits.size();

  const auto analysis = project.analysis(target.path);
  if (!analysis) return refusal(analysis.error());
  std::optional<std::string> module = vlog_refactor::ports::enclosing_module((*analysis)->text, target.offset);
  const bool homes = module && target.kind != "module" && target.kind != "interface" && target.kind != "program";
  const Telling telling{.name = bare, .file = target.path, .module = std::move(module), .homes = homes};
  base::Result<Told> told = write_telling(project, std::move(*renamed), *set, telling, &call);
  if (!told) return refusal(told.error());

  std::vector<std::string> lines{
      fmt::format("renamed {} in {}", render::count(sites, "site"), render::count(told->written, "file"))};
  std::ranges::move(told->lines, std::back_inserter(lines));
  return {.text = Answer::lines(lines)};
}

}  // namespace tarvex_mcp::tools::edit
