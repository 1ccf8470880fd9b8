#include "vlog_refactor/rename/occurrences.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "vlog_refactor/rename/connections.hpp"
#include "vlog_refactor/rename/words.hpp"

namespace vlog_refactor::rename {

base::Result<std::vector<Occurrences>, Refusal> collect_occurrences(scope::Scope& scope, const Target& target) {
  const auto declaring_id = target.file < scope.size() ? scope.file_id(target.file) : std::nullopt;
  if (!declaring_id) return base::fail(Refusal::said("the declaring file is not indexed."));
  const scope::Analysis* declaring = scope.analysis(target.file);
  if (!declaring || std::to_underlying(target.symbol) >= declaring->semantics.symbols.size()) {
    return base::fail(Refusal{.kind = Refusal::Kind::NoSymbol});
  }
  const TextRange name_range = declaring->semantics.symbols[target.symbol].name_range;

  std::vector<Occurrences> found;
  for (std::size_t position = 0; position < scope.size(); ++position) {
    // A reference spells the name as a whole word; a file that holds it only inside longer words needs no model.
    if (!contains_word(scope.text(position), target.name)) continue;
    const scope::Analysis* analysis = scope.analysis(position);
    if (!analysis) continue;
    Occurrences entry{.file = position};
    const auto& semantics = analysis->semantics;
    if (position == target.file) {
      entry.ranges.push_back(name_range);
      for (const auto reference : semantics.references_of(target.symbol)) {
        entry.ranges.push_back(semantics.references[reference].range);
      }
    }
    for (std::uint32_t id = 0; id < semantics.references.size(); ++id) {
      const auto reference_id = vlog_semantic::ReferenceId{id};
      const auto& reference = semantics.references[reference_id];
      if (reference.name != target.name) continue;
      const auto* resolved = analysis->external.get(reference_id);
      if (!resolved) continue;
      const auto is_target = [&](const vlog_semantic::workspace::Def& def) {
        return def.file == *declaring_id && def.name_range.start == name_range.start &&
               def.name_range.end == name_range.end;
      };
      if (const auto* one = resolved->one()) {
        if (is_target(*one)) entry.ranges.push_back(reference.range);
      } else if (resolved->is_several() && std::ranges::any_of(resolved->defs, is_target)) {
        return base::fail(Refusal{.kind = Refusal::Kind::DeclaredTwice,
                                  .subject = target.name,
                                  .files = scope.declaring_files(resolved->defs)});
      }
    }
    found.push_back(std::move(entry));
  }
  return found;
}

base::Result<std::vector<PositionEdits>> edits_from_spans(const scope::Scope& scope, const Target& target,
                                                          std::vector<Occurrences> occurrences,
                                                          std::string_view new_name) {
  std::vector<PositionEdits> edits;
  for (Occurrences& entry : occurrences) {
    auto& ranges = entry.ranges;
    std::erase_if(ranges, [](const TextRange& range) { return range.empty(); });
    std::ranges::stable_sort(ranges, [](const TextRange& a, const TextRange& b) {
      return std::pair(a.start, a.end) < std::pair(b.start, b.end);
    });
    ranges.erase(std::ranges::unique(ranges, [](const TextRange& a,
                                                const TextRange& b) { return a.start == b.start && a.end == b.end; })
                     .begin(),
                 ranges.end());
    const std::string_view text = scope.text(entry.file);
    PositionEdits file{.file = entry.file};
    std::uint32_t previous_end = 0;
    for (const TextRange& range : ranges) {
      const bool spells = range.start <= range.end && range.end <= text.size() &&
                          base::is_char_boundary(text, range.start) && base::is_char_boundary(text, range.end) &&
                          text.substr(range.start, range.end - range.start) == target.name;
      if (!spells) {
        return base::fail(fmt::format(
            "tarvex found `{}` recorded at bytes {}..{} of {}, which does not spell it; the rename was abandoned.",
            target.name, range.start, range.end, scope.name_of(entry.file)));
      }
      if (range.start < previous_end) {
        return base::fail(std::string("two occurrences of the name overlap; the rename was abandoned."));
      }
      previous_end = range.end;
      file.edits.push_back({.range = range, .new_text = std::string(new_name)});
    }
    if (!file.edits.empty()) edits.push_back(std::move(file));
  }
  if (edits.empty()) return base::fail(fmt::format("tarvex found nothing to rename for `{}`.", target.name));
  return edits;
}

base::Result<Planned> plan_edits(scope::Scope& scope, const Target& target, std::string_view new_name) {
  auto occurrences = TRY(in_rename_words(collect_occurrences(scope, target)));
  auto edits = TRY(edits_from_spans(scope, target, std::move(occurrences), new_name));
  auto implicit = TRY(connections::implicit_connections(scope, target, new_name, edits));
  auto combined = TRY(connections::combine(std::move(edits), std::move(implicit.edits)));
  return Planned{.edits = std::move(combined), .notes = std::move(implicit.notes)};
}

}  // namespace vlog_refactor::rename
