#include "tarvex_server/state/file_ops.hpp"

#include <algorithm>
#include <set>

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/utf8.hpp"
#include "tarvex_core/patterns.hpp"
#include "vlog_parser/lexer.hpp"

namespace tarvex_server::state::file_ops {
namespace {

constexpr std::string_view Keyword = "`include";

bool is_plain_file(const base::Path& path) {
  const auto metadata = base::os::metadata(path);
  return metadata && metadata->kind != base::os::FileKind::Directory;
}

// The world after the renames: a new location holds what its old one holds now, and an old location is empty.
bool exists_after(std::span<const RenamePair> pairs, const base::Path& candidate) {
  const base::Path path = candidate.normalize();
  for (const RenamePair& pair : pairs) {
    if (const auto before = mapped(pair.to, pair.from, path)) return is_plain_file(*before);
  }
  for (const RenamePair& pair : pairs) {
    if (mapped(pair.from, pair.to, path)) return false;
  }
  return is_plain_file(path);
}

std::string with_slashes(std::string text) {
  std::ranges::replace(text, '\\', '/');
  return text;
}

std::optional<std::string> component_text(const base::PathComponent& part) {
  switch (part.kind) {
    case base::PathComponent::Kind::Root:
      return std::string("\\");
    case base::PathComponent::Kind::Current:
      return std::string(".");
    case base::PathComponent::Kind::Parent:
      return std::string("..");
    default:
      if (!base::is_valid_utf8(part.text)) return std::nullopt;
      return std::string(part.text);
  }
}

// `..` for each part of `directory` past the common ones, then the rest of `target`.
std::optional<std::string> relative_spelling(const base::Path& directory, const base::Path& target) {
  const auto from = directory.components(), to = target.components();
  std::size_t common = 0;
  const auto same = [](const base::PathComponent& a, const base::PathComponent& b) {
    return a.kind == b.kind && a.text == b.text;
  };
  while (common < from.size() && common < to.size() && same(from[common], to[common])) ++common;
  if (common == 0) return std::nullopt;
  std::vector<std::string> parts(from.size() - common, "..");
  for (std::size_t at = common; at < to.size(); ++at) {
    auto text = component_text(to[at]);
    if (!text) return std::nullopt;
    parts.push_back(*std::move(text));
  }
  if (parts.empty()) return std::nullopt;
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "/") + part;
  return joined;
}

// The directive's line with another name between its delimiters.
std::string rewritten_line(std::string_view text, const includes::Include& include, std::string_view name) {
  const std::size_t line_start = text.rfind('\n', include.range.start == 0 ? 0 : include.range.start - 1);
  const std::size_t start = line_start == std::string_view::npos || include.range.start == 0 ? 0 : line_start + 1;
  const std::size_t feed = text.find('\n', include.range.end);
  const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
  std::string line(text.substr(start, include.name_range.start + 1 - start));
  line += name;
  line += text.substr(include.name_range.end - 1, end - (include.name_range.end - 1));
  return line;
}

bool verified(std::string_view text, const includes::Include& include, const std::string& candidate,
              const IncludeGraph& graph, const base::Path& place, const base::Path& target,
              std::span<const RenamePair> pairs) {
  const std::string line = rewritten_line(text, include, candidate);
  const std::vector<includes::Include> again = includes::scan(line);
  if (again.size() != 1 || again[0].name != candidate || again[0].angle != include.angle) return false;
  const auto tokens = vlog_parser::tokenize(line);
  if (!tokens) return false;
  std::size_t directives = 0;
  for (const vlog_parser::Token& token : tokens->tokens) {
    if (token.is(vlog_parser::TokenKind::Eof)) continue;
    std::string_view body = tokens->text(token);
    while (!body.empty() && (body.front() == ' ' || body.front() == '\t')) body.remove_prefix(1);
    if (!token.is(vlog_parser::TokenKind::Directive) || !body.starts_with(Keyword)) return false;
    ++directives;
  }
  return directives == 1 && resolves_to(graph, place, again[0], target, pairs);
}

std::vector<RenamePair> rename_pairs(std::span<const FileRename> renames) {
  std::vector<RenamePair> pairs;
  for (const FileRename& rename : renames) {
    auto from = path_of(rename.old_uri), to = path_of(rename.new_uri);
    if (!from || !to || *from == *to) continue;
    const auto metadata = base::os::link_metadata(*from);
    const bool directory = metadata && metadata->kind == base::os::FileKind::Directory;
    if (!tarvex_core::is_source(*from) && !directory) continue;
    pairs.push_back({*std::move(from), *std::move(to)});
  }
  return pairs;
}

std::optional<base::Path> moved(std::span<const RenamePair> pairs, const base::Path& path) {
  for (const RenamePair& pair : pairs) {
    if (auto to = mapped(pair.from, pair.to, path)) return to;
  }
  return std::nullopt;
}

struct ByteEdit {
  vlog_parser::TextRange range;
  std::string text;
};

}  // namespace

std::optional<base::Path> path_of(std::string_view text) {
  auto path = protocol::uri::uri_to_path(text);
  if (!path) return std::nullopt;
  return path->normalize();
}

std::vector<base::Path> deleted(std::span<const std::string> uris) {
  std::vector<base::Path> paths;
  for (const std::string& uri : uris) {
    if (auto path = path_of(uri)) paths.push_back(*std::move(path));
  }
  return paths;
}

std::vector<base::Path> renamed(std::span<const FileRename> renames) {
  std::vector<base::Path> paths;
  for (const FileRename& rename : renames) {
    if (auto from = path_of(rename.old_uri)) paths.push_back(*std::move(from));
    if (auto to = path_of(rename.new_uri)) paths.push_back(*std::move(to));
  }
  return paths;
}

std::optional<base::Path> mapped(const base::Path& from, const base::Path& to, const base::Path& path) {
  if (path == from) return to;
  if (auto rest = path.strip_prefix(from)) return to.join(*rest);
  return std::nullopt;
}

std::optional<std::string> spelling_of(const base::Path& relative) {
  if (!base::is_valid_utf8(relative.bytes())) return std::nullopt;
  std::string text = with_slashes(relative.bytes());
  if (text.empty()) return std::nullopt;
  return text;
}

std::vector<std::string> candidate_spellings(const IncludeGraph& graph, const includes::Include& include,
                                             const base::Path& target, const base::Path& place) {
  std::vector<std::string> candidates;
  if (base::Path(include.name).is_absolute()) {
    if (auto text = spelling_of(target)) candidates.push_back(*std::move(text));
    return candidates;
  }
  const std::optional<base::Path> directory = place.parent();
  std::vector<base::Path> bases;
  if (!include.angle && directory) bases.push_back(*directory);
  bases.insert(bases.end(), graph.include_dirs().begin(), graph.include_dirs().end());
  for (const base::Path& base : bases) {
    const auto rest = target.strip_prefix(base);
    if (!rest) continue;
    if (auto text = spelling_of(*rest)) candidates.push_back(*std::move(text));
  }
  std::ranges::stable_sort(candidates, {}, [](const std::string& text) { return std::ranges::count(text, '/'); });
  if (!include.angle && directory) {
    if (auto relative = relative_spelling(*directory, target)) candidates.push_back(*std::move(relative));
  }
  return candidates;
}

bool resolves_to(const IncludeGraph& graph, const base::Path& including, const includes::Include& include,
                 const base::Path& target, std::span<const RenamePair> pairs) {
  const auto found = IncludeGraph::found_as_if(graph.include_dirs(), including, include,
                                               [&](const base::Path& path) { return exists_after(pairs, path); });
  return found && graph.as_the_index_spells_it(*found) == target;
}

RenameEdits will_rename(const Workspace& workspace, std::span<const FileRename> renames) {
  RenameEdits result;
  const std::vector<RenamePair> pairs = rename_pairs(renames);
  if (pairs.empty()) return result;
  const IncludeGraph& graph = workspace.includes;

  std::set<base::Path> files;
  for (const auto& [path, targets] : graph.targets()) files.insert(path);
  for (const auto& [uri, document] : workspace.documents()) {
    if (document.path) files.insert(workspace.index_path_for(*document.path));
  }
  for (const base::Path& file : files) {
    const std::optional<std::string> text = workspace.current_text(file);
    if (!text || text->find(Keyword) == std::string::npos) continue;
    const base::Path place = moved(pairs, file).value_or(file);
    std::vector<ByteEdit> edits;
    const vlog_parser::LineIndex lines(*text);
    for (const includes::Include& include : includes::scan(*text)) {
      const auto now = graph.found(file, include);
      if (!now) continue;
      const base::Path current = graph.as_the_index_spells_it(*now);
      const std::optional<base::Path> later = moved(pairs, current);
      if (!later && place == file) continue;
      const base::Path target = later.value_or(current);
      if (resolves_to(graph, place, include, target, pairs)) continue;
      bool spelled = false;
      for (const std::string& candidate : candidate_spellings(graph, include, target, place)) {
        if (!verified(*text, include, candidate, graph, place, target, pairs)) continue;
        edits.push_back({{include.name_range.start + 1, include.name_range.end - 1}, candidate});
        spelled = true;
        break;
      }
      if (!spelled) {
        const char* open = include.angle ? "<" : "\"";
        const char* close = include.angle ? ">" : "\"";
        result.warnings.push_back(fmt::format(
            "{}:{}: `include {}{}{} still names the old location — no include path reaches {}, so it was left "
            "unchanged",
            file.display(), lines.line_col(include.range.start).line, open, include.name, close, target.display()));
      }
    }
    if (edits.empty()) continue;
    const auto uri = protocol::uri::path_to_uri(file);
    // A buffer on the large-file path may differ from the text the edits were made from: they would land wrongly.
    const auto open = workspace.open_document_for_path(file);
    const bool stale_buffer = open && open->document->large && open->document->text() != *text;
    if (!uri || stale_buffer) {
      result.warnings.push_back(fmt::format(
          "{} holds `include`s of a renamed file but could not be addressed as a document; they were left unchanged",
          file.display()));
      continue;
    }
    std::vector<TextEdit>& changes = result.changes[uri->text()];
    for (ByteEdit& edit : edits) {
      changes.push_back({lines.utf16_position(*text, edit.range.start), lines.utf16_position(*text, edit.range.end),
                         std::move(edit.text)});
    }
  }
  return result;
}

}  // namespace tarvex_server::state::file_ops
