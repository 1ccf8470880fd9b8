#include "vlog_refactor/rename/rename.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.hpp"
#include "vlog_refactor/check/verify.hpp"
#include "vlog_refactor/rename/checks.hpp"
#include "vlog_refactor/rename/occurrences.hpp"
#include "vlog_refactor/rename/warnings.hpp"

namespace vlog_refactor::rename {

namespace {

// A name replaced and the connection text inserted right behind it become one edit.
std::vector<FileEdits> result_edits(const scope::Scope& scope, const std::vector<PositionEdits>& edits) {
  std::vector<FileEdits> files;
  for (const PositionEdits& entry : edits) {
    if (entry.file >= scope.size()) continue;
    FileEdits file{.path = scope.path(entry.file)};
    for (const TextEdit& edit : entry.edits) {
      if (edit.range.empty() && !file.edits.empty() && !file.edits.back().range.empty() &&
          file.edits.back().range.end == edit.range.start) {
        file.edits.back().new_text += edit.new_text;
        continue;
      }
      file.edits.push_back(edit);
    }
    files.push_back(std::move(file));
  }
  std::ranges::stable_sort(files, {}, &FileEdits::path);
  return files;
}

}  // namespace

base::Result<RefactorEdit> renaming(std::span<const scope::Source> sources, const base::Path& path,
                                    std::uint32_t offset, std::string_view new_name, scope::KnownFacts* known,
                                    trace::RenameTrace& trace, scope::Naming naming) {
  TRY(check_new_name(new_name));
  trace.selected = sources.size();
  for (const scope::Source& source : sources) trace.bytes += source.text.size();

  std::optional<scope::Scope> built;
  {
    const trace::Stage::Timer timer(trace.index);
    const auto words = [&](const vlog_semantic::Semantics* lead) {
      std::vector<std::string> found;
      if (lead) {
        if (auto old_name = rename_name_at(*lead, offset)) found.push_back(std::move(*old_name));
      }
      found.emplace_back(new_name);
      return found;
    };
    built = scope::Scope::assemble(sources, path, known, trace.index_group, words, nullptr, std::move(naming));
  }
  scope::Scope& scope = *built;
  trace.selected = scope.size();

  const Target target = TRY(trace.locate.measure([&] { return in_rename_words(scope.locate(path, offset)); }));
  if (target.name == new_name)
    return base::fail(fmt::format("`{}` is the name it already has.", base::echoed(new_name)));
  TRY(name_is_free(scope, target, new_name));

  Planned planned = TRY(trace.edits.measure([&] { return plan_edits(scope, target, new_name); }));
  trace.edited = planned.edits.size();

  TRY(trace.verify.measure(
      [&] { return check::verify(scope, planned.edits, target.name, new_name, trace.verify_group); }));

  std::vector<Warning> told =
      trace.warnings.measure([&] { return warnings::collect(scope, target, planned.edits, trace.warnings_group); });
  std::ranges::move(notes(Warning::Kind::Connection, std::move(planned.notes)), std::back_inserter(told));
  return RefactorEdit{.edits = result_edits(scope, planned.edits), .warnings = std::move(told)};
}

}  // namespace vlog_refactor::rename
