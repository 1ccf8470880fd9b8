#include "vlog_refactor/references.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "base/utf8.hpp"
#include "vlog_parser/defines.hpp"
#include "vlog_refactor/rename/carry.hpp"
#include "vlog_refactor/rename/home.hpp"
#include "vlog_refactor/rename/occurrences.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::references {

std::vector<Uses> find_references_batch_with(std::span<const scope::Source> texts, std::span<const Target> targets,
                                             scope::KnownFacts* known, scope::Naming naming) {
  std::vector<Uses> results;
  if (targets.empty()) return results;
  trace::IndexGroup dropped;
  scope::Scope scope =
      scope::Scope::assemble(texts, targets.front().path, known, dropped, {}, nullptr, std::move(naming));
  for (const Target& target : targets) results.push_back(collect_one(scope, target.path, target.offset));
  return results;
}

Uses collect_one(scope::Scope& scope, const base::Path& path, std::uint32_t offset) {
  auto target = scope.locate(path, offset);
  if (!target) return std::move(target).error();
  std::optional<TextRange> own;
  if (const auto* analysis = scope.analysis(target->file);
      analysis && std::to_underlying(target->symbol) < analysis->semantics.symbols.size()) {
    own = analysis->semantics.symbols[target->symbol].name_range;
  }
  auto occurrences = rename::collect_occurrences(scope, *target);
  if (!occurrences) return std::move(occurrences).error();
  std::vector<std::pair<base::Path, TextRange>> uses;
  for (auto& entry : *occurrences) {
    if (entry.file >= scope.size()) continue;
    const std::string_view text = scope.text(entry.file);
    std::vector<TextRange> kept;
    for (const TextRange& range : entry.ranges) {
      if (entry.file == target->file && own && range.start == own->start && range.end == own->end) continue;
      const bool sound = range.start <= range.end && range.end <= text.size() &&
                         base::is_char_boundary(text, range.start) && base::is_char_boundary(text, range.end) &&
                         text.substr(range.start, range.end - range.start) == target->name;
      if (sound) kept.push_back(range);
    }
    std::ranges::sort(kept, {}, [](const TextRange& r) { return std::pair(r.start, r.end); });
    kept.erase(std::ranges::unique(kept, {}, [](const TextRange& r) { return std::pair(r.start, r.end); }).begin(),
               kept.end());
    for (const TextRange& range : kept) uses.emplace_back(scope.path(entry.file), range);
  }
  std::ranges::stable_sort(uses, [](const auto& a, const auto& b) {
    if (const auto order = a.first <=> b.first; order != 0) return order < 0;
    return std::pair(a.second.start, a.second.end) < std::pair(b.second.start, b.second.end);
  });
  return uses;
}

}  // namespace vlog_refactor::references

namespace vlog_refactor::rename::home {

std::optional<std::vector<base::Path>> home_sets_for(std::span<const scope::Source> texts,
                                                     std::span<const HomeQuery> queries,
                                                     std::span<const base::Path> extra) {
  if (queries.empty()) return std::vector<base::Path>{};
  if (texts.empty()) return std::nullopt;
  std::vector<scope::File> files;
  std::map<base::Path, std::size_t> position_of;
  for (const scope::Source& source : texts) {
    position_of.emplace(source.path, files.size());
    files.push_back({&source.path, source.text});
  }
  std::vector<std::size_t> extra_positions;
  for (const base::Path& path : extra) {
    if (const auto found = position_of.find(path); found != position_of.end()) extra_positions.push_back(found->second);
  }
  const Graph graph = Graph::of(files);

  carry::MacroTable macros;
  std::vector<std::size_t> bind_candidates;
  if (std::ranges::any_of(queries, [](const HomeQuery& query) { return query.module.has_value(); })) {
    for (std::size_t position = 0; position < files.size(); ++position) {
      const std::string_view text = files[position].text;
      const bool backquote = text.contains('`');
      if (backquote && contains_word(text, "define")) {
        if (const auto tokens = vlog_parser::tokenize(text)) {
          carry::push_defines(macros, vlog_parser::collect_defines(*tokens).entries);
        }
      }
      if (backquote || contains_word(text, "bind")) bind_candidates.push_back(position);
    }
  }

  std::set<std::size_t> union_of;
  std::map<std::string, carry::Carriers, std::less<>> carriers_of;
  for (const HomeQuery& query : queries) {
    const auto declaring = position_of.find(query.path);
    if (declaring == position_of.end()) return std::nullopt;
    const Home home = home_with_graph(graph, declaring->second, extra_positions);
    if (home.opaque) return std::nullopt;
    union_of.insert(home.all.begin(), home.all.end());
    if (!query.module) continue;
    auto carriers = carriers_of.find(*query.module);
    if (carriers == carriers_of.end()) {
      carriers = carriers_of.emplace(*query.module, carry::Carriers::of(macros, *query.module)).first;
    }
    for (const std::size_t candidate : bind_candidates) {
      if (carry::file_binds_into(files[candidate].text, *query.module, carriers->second)) union_of.insert(candidate);
    }
  }
  std::vector<base::Path> paths;
  for (const std::size_t position : union_of) paths.push_back(*files[position].path);
  return paths;
}

}  // namespace vlog_refactor::rename::home
