#include "tarvex_server/state/document.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "tarvex_server/state/scan_trace.hpp"

namespace tarvex_server::state {
namespace {

using Clock = std::chrono::steady_clock;

// Adds the time since `start` to `sum` and starts the next stage.
class Stopwatch {
 public:
  explicit Stopwatch(AnalysisTimes* times) : times_(times), start_(times ? Clock::now() : Clock::time_point()) {}

  void lap(double AnalysisTimes::* stage) {
    if (!times_) return;
    const Clock::time_point now = Clock::now();
    times_->*stage += milliseconds_between(start_, now);
    start_ = now;
  }

 private:
  AnalysisTimes* times_;
  Clock::time_point start_;
};

// Compares what semantic colouring shows of the resolutions: each reference with the kind of its one target.
bool colours_differ(const vlog_semantic::workspace::ExternalResolutions& before,
                    const vlog_semantic::workspace::ExternalResolutions& after) {
  using Entry = vlog_semantic::workspace::ExternalResolutions::Entry;
  auto coloured = [](const std::vector<Entry>& entries) {
    std::vector<std::pair<vlog_semantic::ReferenceId, vlog_semantic::SymbolKind>> pairs;
    for (const Entry& entry : entries) {
      if (const auto* def = entry.target->one()) pairs.emplace_back(entry.reference, def->kind);
    }
    return pairs;
  };
  return coloured(before.iter()) != coloured(after.iter());
}

}  // namespace

Document::Document(std::optional<base::Path> path, std::shared_ptr<const vlog_parser::SourceText> text,
                   vlog_parser::TokenList tokens, vlog_parser::TolerantParse parse)
    : path(std::move(path)),
      line_index(text->text),
      tokens(std::move(tokens)),
      source(std::move(parse.file)),
      parse_diagnostics(std::move(parse.diagnostics)),
      text_(std::move(text)) {}

Document Document::analysed(std::optional<base::Path> path, std::string text, const WorkspaceIndex& index,
                            AnalysisTimes* times) {
  if (times) ++times->documents;
  Stopwatch watch(times);
  auto lexed = vlog_parser::tokenize(text);
  watch.lap(&AnalysisTimes::lex);

  vlog_parser::TokenList tokens;
  vlog_parser::TolerantParse parse;
  if (lexed) {
    tokens = *std::move(lexed);
    parse = vlog_parser::parse_tolerant(tokens);
  } else {
    parse = vlog_parser::parse_source_tolerant(text);
    tokens.source = parse.file.source;
  }
  watch.lap(&AnalysisTimes::parse);

  vlog_parser::DefineTable defines;
  if (!tokens.tokens.empty()) defines = vlog_parser::collect_defines(tokens);
  watch.lap(&AnalysisTimes::defines);

  vlog_semantic::Semantics semantics = vlog_semantic::analyze(parse.file);
  watch.lap(&AnalysisTimes::analyze);

  auto external = vlog_semantic::workspace::resolve_external(semantics, index);
  watch.lap(&AnalysisTimes::external);

  std::shared_ptr<const vlog_parser::SourceText> block = tokens.source;
  Document document(std::move(path), std::move(block), std::move(tokens), std::move(parse));
  watch.lap(&AnalysisTimes::lines);
  document.semantics = std::move(semantics);
  document.defines = std::move(defines);
  document.external = std::move(external);
  return document;
}

Document Document::large_file(std::optional<base::Path> path, std::string text) {
  auto block = std::make_shared<const vlog_parser::SourceText>(std::move(text));
  // Only the empty text is analysed, so every feature that needs analysis finds nothing to answer from.
  vlog_parser::TolerantParse empty = vlog_parser::parse_source_tolerant("");
  vlog_parser::TokenList tokens{.source = empty.file.source};
  Document document(std::move(path), std::move(block), std::move(tokens), std::move(empty));
  document.semantics = vlog_semantic::analyze(document.source);
  document.large = true;
  return document;
}

void Document::refresh_overlay(const WorkspaceIndex& index) {
  auto fresh = vlog_semantic::workspace::resolve_external(semantics, index);
  if (!colours_moved && colours_differ(external, fresh)) colours_moved = true;
  external = std::move(fresh);
  lint.clear();
}

const pairs::ScopeAnalysis& Document::keyword_pairs() const {
  if (!keyword_pairs_) keyword_pairs_ = std::make_shared<const pairs::ScopeAnalysis>(pairs::analyze(tokens));
  return *keyword_pairs_;
}

const vlog_semantic::workspace::FileFacts& Document::facts(const base::Path& path) const {
  if (!facts_ || !(facts_->path == path)) {
    facts_ = std::make_shared<const vlog_semantic::workspace::FileFacts>(
        vlog_semantic::workspace::FileFacts::from_analysis(path, tokens, source, semantics));
  }
  return *facts_;
}

const std::vector<vlog_formatter::fence::Region>& Document::fences() const {
  if (!fences_) {
    fences_ = std::make_shared<const std::vector<vlog_formatter::fence::Region>>(
        tokens.tokens.empty() ? std::vector<vlog_formatter::fence::Region>()
                              : vlog_formatter::fence::collect(tokens, source));
  }
  return *fences_;
}

std::size_t first_token_from(std::span<const vlog_parser::Token> tokens, std::uint32_t offset) {
  const auto at =
      std::ranges::partition_point(tokens, [&](const vlog_parser::Token& token) { return token.start() < offset; });
  return static_cast<std::size_t>(at - tokens.begin());
}

}  // namespace tarvex_server::state
