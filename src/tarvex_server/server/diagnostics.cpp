// The diagnostics of an open document, pushed to the editor unless the client pulls them.
#include <algorithm>

#include <fmt/format.h>

#include "tarvex_server/features/lint.hpp"
#include "tarvex_server/features/pairs.hpp"
#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/methods.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/server/server.hpp"
#include "vlog_linter/parse_errors.hpp"

namespace tarvex_server::server {
namespace {

using protocol::DiagnosticView;

// Every diagnostic the server shows is its own.
constexpr std::string_view Source = "tarvex";

// A file that does not parse shows where its blocks fail to close, the first ones only.
constexpr std::size_t KeywordHintLimit = 20;

struct KeywordHint {
  vlog_parser::TextRange range;
  std::string message;
};

std::vector<KeywordHint> keyword_hints(const vlog_parser::TokenList& tokens) {
  const features::pairs::ScopeAnalysis scopes = features::pairs::analyze(tokens);
  std::vector<KeywordHint> hints;
  for (const features::pairs::Unmatched& opener : scopes.open_openers) {
    const bool vowel = !opener.counterpart.empty() && std::string_view("aeiou").contains(opener.counterpart.front());
    hints.push_back({opener.range, fmt::format("`{}` has no matching `{}` — is {} `{}` missing?", opener.keyword,
                                               opener.counterpart, vowel ? "an" : "a", opener.counterpart)});
  }
  for (const features::pairs::Unmatched& closer : scopes.stray_closers) {
    hints.push_back({closer.range, fmt::format("`{}` has no matching `{}`", closer.keyword, closer.counterpart)});
  }
  std::ranges::stable_sort(hints, {}, [](const KeywordHint& hint) { return hint.range.start; });
  if (hints.size() > KeywordHintLimit) hints.resize(KeywordHintLimit);
  return hints;
}

// The most that the names, the punctuation and the numbers of one diagnostic take, its texts aside.
constexpr std::size_t DiagnosticFrame = 160;

// What a document's diagnostics say: nothing for a document not open, and nothing for a large one.
constexpr std::string_view NoDiagnostics = "[]";

}  // namespace

features::lint::ClientLint client_lint(const ClientSettings& settings) {
  features::lint::ClientLint lint;
  lint.line_length = settings.line_length;
  lint.indent = settings.indent;
  lint.format_style = settings.format_style;
  lint.options = settings.lint_options;
  lint.select = settings.lint_select;
  lint.ignore = settings.lint_ignore;
  lint.severity = settings.lint_severity;
  lint.rules.insert(settings.lint_rules.begin(), settings.lint_rules.end());
  lint.waivers = settings.lint_waivers;
  return lint;
}

// The diagnostics as one array written ahead, each written as it is found, so that none of them is held as a
// record first. Its size is known about from their texts, so that the text of a document with a finding on every
// line is written into one block, neither grown nor copied on the way: the value that is sent holds that very
// block.
Json diagnostics_of(const View& view, features::lint_project::ProblemLog& said, std::string_view uri) {
  const state::Workspace& workspace = view.workspace;
  const state::Document* document = workspace.document(uri);
  if (!document) return json::canonical(NoDiagnostics);
  namespace lint = features::lint;
  const lint::ClientLint client = client_lint(view.settings);
  const std::optional<base::Path> spelling = lint::index_spelling(workspace, *document);
  const lint::DocumentParts parts = lint::DocumentParts::of(*document, spelling ? &*spelling : nullptr);
  const lint::LintRun run =
      lint::LintRun::for_document(lint::Project::of(workspace, client, &workspace.census()), parts);
  for (const std::string& problem : said.unsaid(run.config_problems)) {
    view.sink.log(2, features::lint_project::warning(problem));
  }
  if (document->large) return json::canonical(NoDiagnostics);
  const protocol::Positions positions(document->text(), document->line_index);
  protocol::RangeCursor ranges(positions);
  // While a connection is being typed, what begins inside its entry is held back.
  const state::port_grace::LastEdit* edit = workspace.port_grace.find(uri);
  const std::optional<std::pair<std::uint32_t, std::uint32_t>> held =
      edit && edit->entry ? std::optional(*edit->entry) : std::nullopt;
  json::CanonicalWriter list;
  list.begin_array();
  const auto add = [&](const DiagnosticView& diagnostic) {
    if (held) {
      const std::uint32_t offset = positions.offset(diagnostic.range.start.line, diagnostic.range.start.character);
      if (held->first <= offset && offset <= held->second) return;
    }
    protocol::codec::write_to(list, diagnostic);
  };

  for (const vlog_parser::ParseDiagnostic* problem : vlog_linter::reported_parse_errors(document->parse_diagnostics)) {
    add({.range = to_protocol(ranges.error_range(problem->range.start, problem->range.end)),
         .severity = 1,
         .source = Source,
         .message = problem->message});
  }
  std::vector<KeywordHint> hints;
  if (!document->parse_diagnostics.empty()) hints = keyword_hints(document->tokens);
  for (const KeywordHint& hint : hints) {
    add({.range = to_protocol(positions.range(hint.range.start, hint.range.end)),
         .severity = 2,
         .source = Source,
         .message = hint.message});
  }
  const lint::Findings findings = lint::found(parts, document->lint, run);
  std::size_t texts = 0;
  for (const vlog_linter::Violation& violation : *findings) {
    texts += DiagnosticFrame + violation.message.size() + violation.rule.size() + Source.size();
  }
  list.reserve(texts + 1);
  for (const vlog_linter::Violation& violation : *findings) {
    add({.range = to_protocol(ranges.diagnostic_range(violation.range.start, violation.range.end)),
         .severity = lint::severity_of(violation),
         .code = violation.rule,
         .source = Source,
         .message = violation.message});
  }
  list.end_array();
  return json::canonical(std::move(list));
}

void Server::publish(std::string_view uri) {
  if (flags.pull_diagnostics || !workspace.document(uri)) return;
  send_diagnostics(uri, diagnostics_of(view(), diagnostics_memo, uri));
}

void Server::send_diagnostics(std::string_view uri, Json list, Resend resend) {
  if (flags.pull_diagnostics) return;
  if (workspace.document(uri)) {
    const std::size_t sent = std::hash<std::string_view>{}(*json::canonical_text(list));
    const auto [last, first] = last_sent.try_emplace(std::string(uri), sent);
    if (!first && last->second == sent && resend == Resend::IfChanged) return;
    last->second = sent;
  } else if (const auto last = last_sent.find(uri); last != last_sent.end()) {
    last_sent.erase(last);
  }
  sink.notify(protocol::method::PublishDiagnostics, protocol::encode(protocol::PublishDiagnosticsParams{
                                                        .uri = std::string(uri), .diagnostics = std::move(list)}));
}

void Server::publish_if_changed(std::string_view uri) {
  if (flags.pull_diagnostics || !workspace.document(uri)) return;
  send_diagnostics(uri, diagnostics_of(view(), diagnostics_memo, uri), Resend::IfChanged);
}

}  // namespace tarvex_server::server
