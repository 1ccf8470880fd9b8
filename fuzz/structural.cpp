// A small project and a place: the first line is the byte offset in the first file, and the rest holds the files,
// each begun by a line `//-- path`. Every structural refactoring is run there. Each gives edits or one refusal;
// applied edits stay inside their files, never parse worse and lose no comment.
#include <charconv>
#include <map>

#include "fuzz/file_set.hpp"
#include "fuzz/fuzz.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/imports.hpp"
#include "vlog_refactor/inline/inline.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/offer.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/ports/remove.hpp"

using namespace vlog_refactor;
using fuzz::files_of;
using fuzz::take_line;

namespace {

std::map<std::string, int> comments_of(std::string_view text) {
  std::map<std::string, int> counts;
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return counts;
  for (const vlog_parser::Token& token : *tokens) {
    for (const vlog_parser::Comment& comment : tokens->leading(token)) ++counts[std::string(comment.text)];
    if (const vlog_parser::Comment* trailing = tokens->trailing(token)) ++counts[std::string(trailing->text)];
  }
  return counts;
}

void judge(std::span<const scope::Source> files, const base::Result<RefactorEdit>& result) {
  if (!result) {
    base::ensure(!result.error().empty(), "a refusal without a sentence");
    return;
  }
  for (const FileEdits& file : result->edits) {
    const auto source = std::ranges::find(files, file.path, &scope::Source::path);
    base::ensure(source != files.end(), "an edit for a file that was not given");
    const auto after = comments_of(fuzz::edited_parsing_as_well(*source, file.edits));
    for (const auto& [comment, count] : comments_of(source->text)) {
      const auto found = after.find(comment);
      base::ensure(found != after.end() && found->second >= count, "an edit lost a comment");
    }
  }
}

// A move may carry comments from one file into another: every file parses at least as well, and the comments of
// all files together are kept, each exactly as often.
void judge_move(std::span<const scope::Source> given, const base::Result<RefactorEdit>& result) {
  if (!result) {
    base::ensure(!result.error().empty(), "a refusal without a sentence");
    return;
  }
  std::vector<scope::Source> files(given.begin(), given.end());
  for (const base::Path& path : result->new_files) {
    if (std::ranges::find(files, path, &scope::Source::path) == files.end()) files.push_back({path, ""});
  }
  std::map<std::string, int> before, after;
  for (const scope::Source& file : files) {
    std::string edited = file.text;
    const auto found = std::ranges::find(result->edits, file.path, &FileEdits::path);
    if (found != result->edits.end()) {
      edited = vlog_refactor::apply(file.text, found->edits);
      const auto old_diagnostics = vlog_parser::parse_source_tolerant(file.text).diagnostics.size();
      base::ensure(vlog_parser::parse_source_tolerant(edited).diagnostics.size() <= old_diagnostics,
                   "a move parses worse");
    }
    for (const auto& [comment, count] : comments_of(file.text)) before[comment] += count;
    for (const auto& [comment, count] : comments_of(edited)) after[comment] += count;
  }
  for (const FileEdits& file : result->edits) {
    base::ensure(std::ranges::find(files, file.path, &scope::Source::path) != files.end(),
                 "a move edits a file it was not given and did not create");
  }
  base::ensure(before == after, "a move lost or repeated a comment");
}

}  // namespace

void fuzz_one(std::string_view text) {
  // `offset`, or `offset end` for a selection.
  const std::string_view offset_line = take_line(text);
  std::uint32_t offset = 0;
  const auto [rest, _] = std::from_chars(offset_line.data(), offset_line.data() + offset_line.size(), offset);
  std::uint32_t end = offset;
  if (rest < offset_line.data() + offset_line.size()) {
    std::from_chars(rest + 1, offset_line.data() + offset_line.size(), end);
  }
  const auto files = files_of(text);
  const base::Path& path = files.front().path;

  judge(files, ports::add_port(files, ports::find::At{path, offset}, "input tarvex_fuzz_en"));
  judge(files, ports::remove_port(files, path, offset));
  judge(files, ports::propagate_ports(files, path, offset));
  judge(files, ports::expand_wildcard(files, path, offset));
  judge(files, ports::convert_to_ansi(files, path, offset));
  judge(files, inlining::inline_module(files, path, offset));
  for (const bool same_file : {false, true}) {
    judge_move(files, extract::extract_module(files, {path, offset, end}, {"tarvex_fuzz_part", same_file}));
  }
  if (const auto site = extract::extract_site(files.front().text, offset, end)) {
    base::ensure(site->default_name == site->module + "_extracted", "an offer without its default name");
  }
  const auto organized = imports::organize(files, path, offset);
  judge(files, organized ? base::Result<RefactorEdit>(organized->edit) : base::fail(organized.error()));

  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(files.front().text);
  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(parse.file);
  const ports::offer::Parsed tree{&parse.file, parse.diagnostics};
  for (const auto& offer : ports::offer::port_offers_in(files, path, tree, semantics, offset)) {
    base::ensure(offer.title.starts_with("tarvex: "), "an offer without its title");
  }
  if (const auto name = ports::enclosing_module(files.front().text, offset)) {
    if (const auto plan = instantiate::instantiation_plan(*name, files.front().text)) {
      base::ensure(plan->render({}).starts_with(plan->module_name), "a template that does not begin with its module");
    }
  }
}
