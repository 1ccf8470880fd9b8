// A small project, a place and a new name: the first line is the name, the second the byte offset in the first
// file, and the rest holds the files, each begun by a line `//-- path`. A rename gives edits or one refusal; applied
// edits never parse worse, change no token but the old spelling into the new one (beside the connection texts a
// rename writes), and touch no byte outside their ranges.
#include "vlog_refactor/rename/rename.hpp"

#include <charconv>

#include "fuzz/file_set.hpp"
#include "fuzz/fuzz.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"

using namespace vlog_refactor;
using fuzz::files_of;
using fuzz::take_line;

namespace {

// The old stream with every old name respelled, allowing the inserted connection tokens in between.
void ensure_only_respelled(std::string_view before, std::string_view after, std::string_view old_name,
                           std::string_view new_name) {
  const auto a = vlog_parser::tokenize(before);
  const auto b = vlog_parser::tokenize(after);
  base::ensure(a.has_value() == b.has_value() || !a, "an edited file no longer lexes");
  if (!a || !b) return;
  std::size_t o = 0, n = 0;
  while (o < a->size() && n < b->size()) {
    const std::string_view x = a->text((*a)[o]), y = b->text((*b)[n]);
    if (x == y || (x == old_name && y == new_name)) {
      ++o, ++n;
      continue;
    }
    base::ensure(y == "(" || y == ")" || y == "," || y == "." || y == old_name || y == new_name,
                 "an edit changed a token that is not the renamed name");
    ++n;
  }
  base::ensure(o == a->size(), "an edit removed tokens");
}

}  // namespace

void fuzz_one(std::string_view text) {
  const std::string new_name(take_line(text));
  const std::string_view offset_line = take_line(text);
  std::uint32_t offset = 0;
  std::from_chars(offset_line.data(), offset_line.data() + offset_line.size(), offset);
  const auto files = files_of(text);

  trace::RenameTrace trace;
  const auto result = rename::renaming(files, files.front().path, offset, new_name, nullptr, trace);
  if (!result) {
    base::ensure(!result.error().empty(), "a refusal without a sentence");
    return;
  }
  // The old name is what any respelling replaced; a file may get only a connection written out.
  std::string old_name;
  for (const auto& file : result->edits) {
    const auto source = std::ranges::find(files, file.path, &scope::Source::path);
    base::ensure(source != files.end(), "an edit for a file that was not given");
    for (const TextEdit& edit : file.edits) {
      if (old_name.empty() && !edit.range.empty() && edit.range.end <= source->text.size()) {
        old_name = source->text.substr(edit.range.start, edit.range.end - edit.range.start);
      }
    }
  }
  for (const auto& file : result->edits) {
    const auto source = std::ranges::find(files, file.path, &scope::Source::path);
    const std::string edited = fuzz::edited_parsing_as_well(*source, file.edits);
    ensure_only_respelled(source->text, edited, old_name, new_name);
  }
}
