#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "bench/bench.hpp"
#include "tarvex_server/features/hover.hpp"
#include "tarvex_server/features/locate.hpp"
#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/server/server.hpp"

namespace {

using namespace tarvex_server;

using Ends = decltype(server::Channel<server::Message>::make());

// A server that has scanned the project below the benchmark's directory, and below the extra roots.
struct Scanned {
  Ends client = server::Channel<server::Message>::make();
  Ends back = server::Channel<server::Message>::make();
  Ends held = server::Channel<server::Message>::make();
  server::Server served;

  explicit Scanned(std::vector<base::Path> extra = {})
      : served(server::Connection{client.first, back.second}, held.second, server::Handover{.roots = roots(extra)}) {
    server::ClientSettings settings;
    settings.scope_is_workspace = true;
    settings.max_file_size = 0;
    settings.persist = false;
    served.apply_settings(settings);
    served.scan_series();
  }

  static std::vector<base::Path> roots(std::vector<base::Path> extra) {
    extra.insert(extra.begin(), bench::root());
    return extra;
  }
};

// Hover and definition at identifier positions of an open document in an indexed project, each against parsing
// and analysing that file alone. The document is analysed once, as the main loop does after an edit.
void server_navigation(benchmark::State& state) {
  Scanned scanned;
  server::Server& served = scanned.served;
  const bench::Source& source = bench::largest_source(5000);
  const std::string uri = *features::locate::uri_of(source.path);
  served.set_document(uri, source.text);
  const state::Document& document = *served.workspace.document(uri);

  std::vector<std::uint32_t> carets;
  for (const vlog_parser::Token& token : document.tokens.tokens) {
    if (token.is(vlog_parser::TokenKind::Ident)) carets.push_back(document.tokens.end_of(token) - 1);
  }
  std::mt19937 random(14);
  std::ranges::shuffle(carets, random);
  carets.resize(std::min<std::size_t>(carets.size(), 200));

  double alone = 0, hover = 0, definition = 0;
  std::size_t cards = 0, found = 0;
  for (auto _ : state) {
    alone += bench::seconds_of([&] {
      state::Workspace empty;
      benchmark::DoNotOptimize(state::Document::analysed(source.path, source.text, empty.index()));
    });
    hover += bench::seconds_of([&] {
      for (const std::uint32_t caret : carets)
        cards += features::hover::hover_at(served.workspace, uri, caret).has_value();
    });
    definition += bench::seconds_of([&] {
      for (const std::uint32_t caret : carets)
        found += !features::nav::definition(served.workspace, uri, caret).empty();
    });
  }
  const double requests = static_cast<double>(carets.size());
  const double rounds = static_cast<double>(state.iterations());
  state.counters["project_files"] = static_cast<double>(served.workspace.index().live_files().size());
  state.counters["file_lines"] = static_cast<double>(std::ranges::count(source.text, '\n'));
  state.counters["hover_x_alone"] = hover / requests / alone;
  state.counters["definition_x_alone"] = definition / requests / alone;
  state.counters["hovers"] = static_cast<double>(cards) / rounds;
  state.counters["definitions"] = static_cast<double>(found) / rounds;
}
BENCHMARK(server_navigation)->Iterations(3);

constexpr int Users = 300;

// A folder beside the project: a cell, and 300 files that each instantiate it twice.
base::Path users_folder() {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarvex-bench-references";
  std::filesystem::create_directories(folder);
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  };
  write("shared_cell.sv", "module shared_cell(input logic a, output logic y);\n  assign y = a;\nendmodule\n");
  for (int user = 0; user < Users; ++user) {
    const std::string name = "user" + std::to_string(user);
    write(name + ".sv", "module " + name + "(input logic a, output logic y, z);\n  shared_cell u1(.a(a), .y(y));\n" +
                            "  shared_cell u2(.a(y), .y(z));\nendmodule\n");
  }
  return base::Path(folder.string());
}

// The references of a module used in 300 files, asked at its declaration, against looking up its postings and
// reading the files they lie in.
void server_references(benchmark::State& state) {
  const base::Path folder = users_folder();
  Scanned scanned({folder});
  server::Server& served = scanned.served;
  const vlog_semantic::workspace::Defs defs = served.workspace.index().units("shared_cell");
  if (defs.size() != 1) {
    state.SkipWithError("the shared cell is not indexed once");
    return;
  }
  const vlog_semantic::workspace::Def& module = defs.front();
  const base::Path declaring = *served.workspace.index().path_of(module.file);
  const std::string uri = *features::locate::uri_of(declaring);
  served.set_document(uri, *served.workspace.text_of(declaring));

  std::set<vlog_semantic::workspace::FileId> using_files;
  double baseline = 0, references = 0;
  std::size_t answered = 0;
  for (auto _ : state) {
    baseline += bench::seconds_of([&] {
      using_files.clear();
      for (const auto& site : served.workspace.index().references_to(module)) using_files.insert(site.file);
      for (const auto file : using_files) {
        if (const base::Path* path = served.workspace.index().path_of(file))
          benchmark::DoNotOptimize(served.workspace.text_of(*path));
      }
    });
    references += bench::seconds_of(
        [&] { answered = features::nav::references(served.workspace, uri, module.name_range.start, true).size(); });
  }
  state.counters["project_files"] = static_cast<double>(served.workspace.index().live_files().size());
  state.counters["using_files"] = static_cast<double>(using_files.size());
  state.counters["references"] = static_cast<double>(answered);
  state.counters["references_x_postings_and_reads"] = references / baseline;
}
BENCHMARK(server_references)->Iterations(3);

}  // namespace
