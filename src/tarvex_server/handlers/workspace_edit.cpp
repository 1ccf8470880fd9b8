#include "tarvex_server/handlers/workspace_edit.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace tarvex_server::handlers {

using server::Json;

protocol::TextEdit text_edit(const features::format::TextEdit& edit) {
  return {.range = protocol::range(edit.range.start, edit.range.end), .new_text = edit.new_text};
}

std::vector<protocol::TextEdit> text_edits(std::span<const features::format::TextEdit> edits) {
  std::vector<protocol::TextEdit> out(edits.size());
  std::ranges::transform(edits, out.begin(), text_edit);
  return out;
}

protocol::WorkspaceEdit workspace_edit(const features::WorkspaceEdit& edit) {
  if (!edit.versioned && edit.creates.empty()) {
    std::map<std::string, std::vector<protocol::TextEdit>, std::less<>> changes;
    for (const features::FileChange& change : edit.files) changes[change.uri] = text_edits(change.edits);
    return {.changes = std::move(changes)};
  }
  std::vector<std::variant<protocol::CreateFile, protocol::TextDocumentEdit>> operations;
  for (const std::string& uri : edit.creates) operations.emplace_back(protocol::CreateFile{.uri = uri});
  for (const features::FileChange& change : edit.files) {
    operations.emplace_back(protocol::TextDocumentEdit{
        .text_document = {.uri = change.uri, .version = {change.version}},
        .edits = text_edits(change.edits),
    });
  }
  return {.document_changes = std::move(operations)};
}

Json workspace_edit_json(const features::WorkspaceEdit& edit) { return protocol::encode(workspace_edit(edit)); }

void report_warnings(const server::View& view, std::span<const vlog_refactor::Warning> warnings) {
  std::vector<std::string> sentences;
  sentences.reserve(warnings.size());
  for (const vlog_refactor::Warning& warning : warnings) sentences.push_back(warning.sentence);
  view.sink.report_scope(sentences);
}

namespace {

bool tells_of_a_use_left(vlog_refactor::Warning::Kind kind) {
  using Kind = vlog_refactor::Warning::Kind;
  switch (kind) {
    case Kind::Connection:
    case Kind::Ports:
    case Kind::Extract:
    case Kind::Inline:
    case Kind::Imports:
      return false;
    default:
      return true;
  }
}

const char* plural(std::size_t count) { return count == 1 ? "" : "s"; }

// "; in all, uses were left unchanged on 5 lines of 3 files", from the lines and files the warnings name (a line
// may hold more than one use); nothing when no warning tells of a use left.
std::string left_in_all(std::span<const vlog_refactor::Warning> warnings) {
  std::set<std::pair<base::Path, std::uint32_t>> lines;
  std::set<base::Path> files;
  for (const vlog_refactor::Warning& warning : warnings) {
    if (!tells_of_a_use_left(warning.kind) || warning.file.empty()) continue;
    files.insert(warning.file);
    for (const std::uint32_t line : warning.lines) lines.emplace(warning.file, line);
  }
  if (files.empty()) return "";
  if (lines.empty())
    return fmt::format("; in all, uses were left unchanged in {} file{}", files.size(), plural(files.size()));
  return fmt::format("; in all, uses were left unchanged on {} line{} of {} file{}", lines.size(), plural(lines.size()),
                     files.size(), plural(files.size()));
}

}  // namespace

void report_rename_warnings(const server::View& view, std::span<const vlog_refactor::Warning> warnings) {
  if (warnings.size() < 2) return report_warnings(view, warnings);
  for (const vlog_refactor::Warning& warning : warnings) view.sink.log(2, "tarvex: " + warning.sentence);
  const std::size_t more = warnings.size() - 1;
  view.sink.show(2, fmt::format("tarvex: {} (and {} more warning{}{})", warnings.front().sentence, more, plural(more),
                                left_in_all(warnings)));
}

server::Outcome report_and_deliver(const server::View& view, const std::string& label,
                                   std::span<const vlog_refactor::Warning> warnings,
                                   const features::WorkspaceEdit& edit) {
  report_warnings(view, warnings);
  return server::deliver(view, label, workspace_edit_json(edit));
}

}  // namespace tarvex_server::handlers
