#include "tarvex_mcp/project/analysis.hpp"

#include <algorithm>

#include "base/utf8.hpp"

namespace tarvex_mcp::project::analysis {

std::shared_ptr<const Analysis> Analysis::of(std::string text) {
  base::Result<vlog_parser::TokenList, vlog_parser::LexError> lexed = vlog_parser::tokenize(text);
  vlog_parser::TolerantParse parsed =
      lexed ? vlog_parser::parse_tolerant(*lexed) : vlog_parser::parse_source_tolerant(text);
  vlog_parser::TokenList tokens = lexed ? std::move(*lexed) : vlog_parser::TokenList{};
  vlog_parser::DefineTable defines = lexed ? vlog_parser::collect_defines(tokens) : vlog_parser::DefineTable{};
  vlog_semantic::Semantics semantics = vlog_semantic::analyze(parsed.file);
  vlog_parser::LineIndex line_index(text);
  return std::make_shared<const Analysis>(Analysis{.text = std::move(text),
                                                   .line_index = std::move(line_index),
                                                   .tokens = std::move(tokens),
                                                   .defines = std::move(defines),
                                                   .file = std::move(parsed.file),
                                                   .errors = std::move(parsed.diagnostics),
                                                   .semantics = std::move(semantics)});
}

std::string_view Analysis::slice(std::string_view text, std::uint32_t start, std::uint32_t end) {
  if (end > text.size() || end < start) return {};
  if (!base::is_char_boundary(text, start) || !base::is_char_boundary(text, end)) return {};
  return text.substr(start, end - start);
}

std::pair<std::uint32_t, std::uint32_t> Analysis::line_span(std::uint32_t start, std::uint32_t end) const {
  const std::span<const std::uint32_t> starts = line_index.line_starts();
  const auto line_of = [&](std::uint32_t offset) {
    return static_cast<std::uint32_t>(std::ranges::upper_bound(starts, offset) - starts.begin());
  };
  const std::uint32_t length = static_cast<std::uint32_t>(text.size());
  const std::uint32_t first = std::min(start, length);
  const std::uint32_t last = std::min(std::max(end == 0 ? 0 : end - 1, start), length);
  return {line_of(first), line_of(last)};
}

std::shared_ptr<const Analysis> Analyses::find(const base::Path& path, std::uint64_t hash) {
  const auto found =
      std::ranges::find_if(entries_, [&](const Entry& entry) { return entry.hash == hash && entry.path == path; });
  if (found == entries_.end()) return nullptr;
  std::rotate(found, found + 1, entries_.end());
  return entries_.back().analysis;
}

void Analyses::insert(base::Path path, std::uint64_t hash, std::shared_ptr<const Analysis> analysis) {
  std::erase_if(entries_, [&](const Entry& entry) { return entry.path == path; });
  if (entries_.size() >= Capacity) entries_.erase(entries_.begin());
  entries_.push_back({.path = std::move(path), .hash = hash, .analysis = std::move(analysis)});
}

}  // namespace tarvex_mcp::project::analysis
