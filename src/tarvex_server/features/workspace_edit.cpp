#include "tarvex_server/features/workspace_edit.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "tarvex_server/protocol/uri.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

using format::TextEdit;

std::optional<std::string> file_uri(const base::Path& path) {
  const std::optional<protocol::Uri> uri = protocol::uri::path_to_uri(path);
  if (!uri) return std::nullopt;
  return uri->text();
}

// A file read from disk may begin with a byte order mark, which the editor does not count.
std::vector<TextEdit> closed_file_edits(std::string_view text, std::span<const vlog_refactor::TextEdit> edits) {
  const vlog_parser::LineIndex lines(text);
  std::vector<TextEdit> out;
  out.reserve(edits.size());
  for (const vlog_refactor::TextEdit& edit : edits) {
    out.push_back({{vlog_semantic::workspace::editor_position(lines, text, edit.range.start),
                    vlog_semantic::workspace::editor_position(lines, text, edit.range.end)},
                   edit.new_text});
  }
  return out;
}

std::vector<TextEdit> open_file_edits(const state::Document& document, std::span<const vlog_refactor::TextEdit> edits) {
  std::vector<TextEdit> out;
  out.reserve(edits.size());
  for (const vlog_refactor::TextEdit& edit : edits) {
    out.push_back({{document.line_index.utf16_position(document.text(), edit.range.start),
                    document.line_index.utf16_position(document.text(), edit.range.end)},
                   edit.new_text});
  }
  return out;
}

std::optional<std::int32_t> version_of(const state::Document& document) {
  if (document.version < 0 || document.version > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(document.version);
}

}  // namespace

const vlog_refactor::scope::Source* planned_source(std::span<const vlog_refactor::scope::Source> sources,
                                                   const base::Path& path) {
  const auto found = std::ranges::find(sources, path, &vlog_refactor::scope::Source::path);
  return found == sources.end() ? nullptr : &*found;
}

std::string could_not_address(const base::Path& path) {
  return fmt::format("tarvex could not address {} as a document; no edits were made.", path.display());
}

base::Result<WorkspaceEdit> encode_edit(const state::Workspace& workspace,
                                        std::span<const vlog_refactor::FileEdits> files,
                                        std::span<const vlog_refactor::scope::Source> sources, bool versioned) {
  // The first source of each path, as `planned_source` finds it, without a search per file.
  std::unordered_map<base::Path, const vlog_refactor::scope::Source*> planned_by_path;
  planned_by_path.reserve(sources.size());
  for (const vlog_refactor::scope::Source& source : sources) planned_by_path.try_emplace(source.path, &source);

  WorkspaceEdit out;
  bool any_version = false;
  for (const vlog_refactor::FileEdits& file : files) {
    const auto found = planned_by_path.find(file.path);
    const vlog_refactor::scope::Source* planned = found == planned_by_path.end() ? nullptr : found->second;
    if (const auto open = workspace.open_document_for_path(file.path)) {
      // An edit planned on another text than the editor's would land in the wrong places.
      if (planned && planned->text != open->document->text()) return base::fail(could_not_address(file.path));
      FileChange change{std::string(open->uri), version_of(*open->document),
                        open_file_edits(*open->document, file.edits)};
      any_version = any_version || change.version.has_value();
      out.files.push_back(std::move(change));
      continue;
    }
    std::optional<std::string> uri = file_uri(file.path);
    if (!uri) return base::fail(could_not_address(file.path));
    std::optional<std::string> read;
    if (!planned) {
      base::Result<std::string> text = workspace.text_of(file.path);
      if (!text) return base::fail(could_not_address(file.path));
      read = std::move(*text);
    }
    const std::string_view text = planned ? std::string_view(planned->text) : std::string_view(*read);
    out.files.push_back({std::move(*uri), std::nullopt, closed_file_edits(text, file.edits)});
  }
  out.versioned = versioned && any_version;
  std::ranges::stable_sort(out.files, {}, &FileChange::uri);
  if (!out.versioned) {
    // One entry per URI: a repeated one keeps the later list, which the stable sort left last of its run.
    const auto repeated = std::ranges::unique(out.files.rbegin(), out.files.rend(), {}, &FileChange::uri);
    out.files.erase(out.files.begin(), repeated.begin().base());
  }
  return out;
}

}  // namespace tarvex_server::features
