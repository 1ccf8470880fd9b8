#include "vlog_refactor/drive/rename.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vlog_parser/parser.hpp"
#include "vlog_refactor/rename/rename.hpp"

namespace vlog_refactor::drive {

std::vector<Warning> unread_macro_warnings(const UnreadMacros& check, std::span<const scope::Source> read,
                                           const scope::Naming& naming) {
  std::vector<Warning> warnings;
  if (!check.index) return warnings;
  for (const auto file : check.index->files_naming_in_macros(check.name)) {
    const base::Path* path = check.index->path_of(file);
    if (!path || std::ranges::any_of(read, [&](const scope::Source& source) { return source.path == *path; })) {
      continue;
    }
    warnings.push_back(
        {.kind = Warning::Kind::MacroNotRead,
         .file = *path,
         .sentence = fmt::format("`{}` also appears inside a macro invocation in {}, which this rename did not read; "
                                 "check it by hand — a macro argument cannot be edited.",
                                 check.name, naming ? naming(*path) : scope::display(*path))});
  }
  return warnings;
}

base::Result<RefactorEdit> rename(const RenameRequest& request, trace::RenameTrace& trace) {
  const std::uint64_t parses_before = vlog_parser::stats::parses();
  base::Result<RefactorEdit> edit = rename::renaming(request.sources, request.path, request.offset, request.new_name,
                                                     request.known, trace, request.naming);
  trace.parses = vlog_parser::stats::parses() - parses_before;
  if (!edit) return edit;
  if (request.unread_macros) {
    std::ranges::move(unread_macro_warnings(*request.unread_macros, request.sources, request.naming),
                      std::back_inserter(edit->warnings));
  }
  return edit;
}

}  // namespace vlog_refactor::drive
