// Editor assistance in the same file as the project grows by files that name nothing the file names: completion,
// hover, definition and references at 1, 4 and 8 times the project's files. Each request's cost at 4x and 8x is
// given as a ratio to its cost at 1x, measured in the same rounds, so that a load on the machine meets all three.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/hover.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/server/server.hpp"
#include "vlog_parser/lexer.hpp"

namespace {

using namespace tarvex_server;
namespace fs = std::filesystem;

using Ends = decltype(server::Channel<server::Message>::make());

// Gives every name of one copy a name of its own, made of letters that few names hold, so that a copy declares and
// uses nothing the project names and its words are no fuzzy match for the project's.
class Names {
 public:
  explicit Names(int copy) : copy_(copy) {}
  const std::string& operator()(std::string_view name) {
    auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    std::string made = "qz";
    for (std::size_t n = names_.size() * 16 + static_cast<std::size_t>(copy_); n > 0; n /= 4) made += "qxzj"[n % 4];
    return names_.emplace(std::string(name), std::move(made)).first->second;
  }

 private:
  int copy_;
  std::map<std::string, std::string, std::less<>> names_;
};

// The text with every plain name replaced; its macro definitions go, since the original defines them already.
// None when it does not lex.
std::optional<std::string> renamed(std::string_view text, Names& names) {
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return std::nullopt;
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::uint32_t at = 0;
  for (const vlog_parser::Token& token : tokens->tokens) {
    if (token.is(vlog_parser::TokenKind::Eof)) break;
    out.append(text.substr(at, token.start() - at));
    const std::string_view spelled = text.substr(token.start(), tokens->size_of(token));
    const bool plain = token.is(vlog_parser::TokenKind::Ident) && !spelled.empty() &&
                       (std::isalpha(static_cast<unsigned char>(spelled[0])) || spelled[0] == '_');
    const bool defines = token.is(vlog_parser::TokenKind::Directive) &&
                         (spelled.starts_with("`define") || spelled.starts_with("`undef"));
    if (plain) {
      out.append(names(spelled));
    } else if (defines) {
      out.append(static_cast<std::size_t>(std::ranges::count(spelled, '\n')), '\n');
    } else {
      out.append(spelled);
    }
    at = tokens->end_of(token);
  }
  out.append(text.substr(std::min<std::size_t>(at, text.size())));
  return out;
}

// A folder of `copies` renamed copies of every source below the benchmark's directory.
base::Path filler_folder(int copies) {
  const fs::path folder = fs::temp_directory_path() / ("tarvex-bench-growth-" + std::to_string(copies));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::size_t number = 0;
  for (int copy = 1; copy <= copies; ++copy) {
    Names names(copy);
    for (const bench::Source& source : bench::sources()) {
      const std::optional<std::string> text = renamed(source.text, names);
      if (!text) continue;
      const std::string extension = "." + std::string(source.path.extension().value_or("sv"));
      std::ofstream(folder / ("f" + std::to_string(number++) + extension), std::ios::binary) << *text;
    }
  }
  return base::Path(folder.string());
}

// A server that has scanned the benchmark's directory and, beside it, `copies` renamed copies of it.
struct Project {
  Ends client = server::Channel<server::Message>::make();
  Ends back = server::Channel<server::Message>::make();
  Ends held = server::Channel<server::Message>::make();
  std::optional<base::Path> filler;
  std::unique_ptr<server::Server> served;

  explicit Project(int copies) {
    std::vector<base::Path> roots{bench::root()};
    if (copies > 0) roots.push_back(*(filler = filler_folder(copies)));
    served = std::make_unique<server::Server>(server::Connection{client.first, back.second}, held.second,
                                              server::Handover{.roots = std::move(roots)});
    server::ClientSettings settings;
    settings.scope_is_workspace = true;
    settings.max_file_size = 0;
    settings.persist = false;
    served->apply_settings(settings);
    served->scan_series();
  }
  ~Project() {
    if (filler) fs::remove_all(filler->bytes());
  }
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;
};

struct Costs {
  double completion = 0, hover = 0, definition = 0, references = 0;
};

void server_assistance_growth(benchmark::State& state) {
  const bench::Source& source = bench::largest_source(5000);
  const std::string uri = *features::locate::uri_of(source.path);
  const int scales[] = {1, 4, 8};
  std::vector<std::unique_ptr<Project>> projects;
  for (const int scale : scales) {
    projects.push_back(std::make_unique<Project>(scale - 1));
    projects.back()->served->set_document(uri, source.text);
  }

  const state::Document& first = *projects.front()->served->workspace.document(uri);
  std::vector<std::uint32_t> carets;
  for (const vlog_parser::Token& token : first.tokens.tokens) {
    if (token.is(vlog_parser::TokenKind::Ident)) carets.push_back(first.tokens.end_of(token) - 1);
  }
  std::mt19937 random(14);
  std::ranges::shuffle(carets, random);
  carets.resize(std::min<std::size_t>(carets.size(), 200));
  // References read every file a name is used in, so fewer of them are asked.
  const std::span<const std::uint32_t> referenced(carets.data(), std::min<std::size_t>(carets.size(), 20));

  std::vector<Costs> costs(projects.size());
  std::vector<std::size_t> answers(projects.size());
  for (auto _ : state) {
    for (std::size_t p = 0; p < projects.size(); ++p) {
      const state::Workspace& workspace = projects[p]->served->workspace;
      const state::Document& document = *workspace.document(uri);
      std::size_t answered = 0;
      costs[p].completion += bench::seconds_of([&] {
        for (const std::uint32_t caret : carets)
          answered += features::completion::complete(workspace, document, caret + 1, {.snippets = true}).has_value();
      });
      costs[p].hover += bench::seconds_of([&] {
        for (const std::uint32_t caret : carets)
          answered += features::hover::hover_at(workspace, uri, caret).has_value();
      });
      costs[p].definition += bench::seconds_of([&] {
        for (const std::uint32_t caret : carets) answered += features::nav::definition(workspace, uri, caret).size();
      });
      costs[p].references += bench::seconds_of([&] {
        for (const std::uint32_t caret : referenced)
          answered += features::nav::references(workspace, uri, caret, true).size();
      });
      answers[p] = answered;
    }
  }
  const auto project_files = [&](std::size_t p) {
    return static_cast<double>(projects[p]->served->workspace.index().live_files().size());
  };
  state.counters["files_1x"] = project_files(0);
  state.counters["files_8x"] = project_files(2);
  state.counters["file_lines"] = static_cast<double>(std::ranges::count(source.text, '\n'));
  const double rounds = static_cast<double>(state.iterations());
  state.counters["completion_ms_1x"] = costs[0].completion * 1e3 / rounds / static_cast<double>(carets.size());
  state.counters["references_ms_1x"] = costs[0].references * 1e3 / rounds / static_cast<double>(referenced.size());
  for (std::size_t p = 1; p < projects.size(); ++p) {
    const std::string scale = std::to_string(scales[p]) + "x";
    state.counters["completion_" + scale] = costs[p].completion / costs[0].completion;
    state.counters["hover_" + scale] = costs[p].hover / costs[0].hover;
    state.counters["definition_" + scale] = costs[p].definition / costs[0].definition;
    state.counters["references_" + scale] = costs[p].references / costs[0].references;
  }
  // The same answers at every scale, or the projects do not differ only by files the document never names.
  state.counters["answers_alike"] = std::ranges::all_of(answers, [&](std::size_t a) { return a == answers[0]; });
}
BENCHMARK(server_assistance_growth)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
