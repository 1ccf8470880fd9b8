// A module renamed across the project as an editor applies it: every file that names the module opened, changed to
// its new text and saved, then one hover. The time to that hover's answer is given against one `tarvex check` of
// the same tree on one thread, with how many diagnostics the server published on the way. The project is 1,600
// generated files of which 150 name the module, and each design in the folder `TARVEX_DESIGNS` names (as for the
// design tests: a folder of designs), where the module renamed is the one the most files name.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "bench/bench.hpp"
#include "bench/editor.hpp"
#include "bench/program_run.hpp"
#include "tarvex_core/patterns.hpp"
#include "tarvex_server/features/locate.hpp"
#include "vlog_parser/lexer.hpp"

namespace {

using namespace tarvex_server;
using json::Json;
using server::Clock;
namespace fs = std::filesystem;

constexpr int GeneratedFiles = 1600;
constexpr int GeneratedUsers = 149;  // besides the file that declares the module

struct File {
  fs::path path;
  std::string text;
};

std::string generated_module(int number, bool uses_leaf) {
  std::string body;
  for (int bit = 0; bit < 8; ++bit) {
    body += fmt::format("  logic [7:0] r{0}_{1};\n  always_ff @(posedge clk) r{0}_{1} <= d + 8'd{1};\n", number, bit);
  }
  const std::string instance = uses_leaf ? "  leaf u_leaf (\n    .clk(clk),\n    .d(d),\n    .q(q)\n  );\n" : "";
  return fmt::format(
      "module m{:04d} (\n  input logic clk,\n  input logic [7:0] d,\n  output logic [7:0] q\n);\n{}{}endmodule\n",
      number, body, instance);
}

void write_generated(const fs::path& folder) {
  fs::create_directories(folder / "rtl");
  std::ofstream(folder / "rtl/leaf.sv")
      << "module leaf (\n  input logic clk,\n  input logic [7:0] d,\n  output logic [7:0] q\n);\n"
         "  assign q = d;\nendmodule\n";
  for (int number = 0; number + 1 < GeneratedFiles; ++number) {
    std::ofstream(folder / fmt::format("rtl/m{:04d}.sv", number)) << generated_module(number, number < GeneratedUsers);
  }
}

std::vector<File> sources_below(const fs::path& folder) {
  std::vector<File> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || !tarvex_core::is_source(base::Path(entry.path().string()))) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({entry.path(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::ranges::sort(files, {}, &File::path);
  return files;
}

// Every identifier token of the text, with its offset.
std::vector<std::pair<std::string_view, std::uint32_t>> identifiers(std::string_view text) {
  std::vector<std::pair<std::string_view, std::uint32_t>> found;
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return found;
  for (const vlog_parser::Token& token : tokens->tokens) {
    if (token.is(vlog_parser::TokenKind::Ident)) {
      found.emplace_back(text.substr(token.start(), tokens->size_of(token)), token.start());
    }
  }
  return found;
}

// The module that the most files name, among those declared once.
std::optional<std::string> most_named_module(const std::vector<File>& files) {
  std::map<std::string, int, std::less<>> declared, naming;
  for (const File& file : files) {
    const auto names = identifiers(file.text);
    std::set<std::string_view> seen;
    for (const auto& [name, start] : names) seen.insert(name);
    for (std::string_view name : seen) ++naming[std::string(name)];
    for (std::size_t at = file.text.find("module "); at != std::string::npos; at = file.text.find("module ", at + 7)) {
      if (at > 0 && !std::isspace(static_cast<unsigned char>(file.text[at - 1]))) continue;
      const auto declared_name = std::ranges::find_if(names, [&](const auto& name) { return name.second > at; });
      if (declared_name != names.end()) ++declared[std::string(declared_name->first)];
    }
  }
  std::optional<std::string> best;
  int most = 0;
  for (const auto& [name, count] : declared) {
    const int files_naming = naming[name];
    if (count == 1 && files_naming > most) best = name, most = files_naming;
  }
  return best;
}

// The text with every identifier spelled `from` spelled `to`; none when it holds no such identifier.
std::optional<std::string> renamed(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::uint32_t at = 0;
  for (const auto& [name, start] : identifiers(text)) {
    if (name != from) continue;
    out.append(text.substr(at, start - at)).append(to);
    at = start + static_cast<std::uint32_t>(name.size());
  }
  if (at == 0) return std::nullopt;
  return out.append(text.substr(at));
}

Json position_of(std::string_view text, std::size_t offset) {
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
  return {{"line", std::ranges::count(text.substr(0, offset), '\n')}, {"character", column}};
}

bool is_publication(const server::Message& message) {
  const auto* notification = std::get_if<server::Notification>(&message);
  return notification && notification->method == "textDocument/publishDiagnostics";
}

struct Outcome {
  double seconds = 0;
  int publications = 0;
  std::size_t renamed = 0;
};

// Opens, changes and saves every file that names `from` as an editor applying the rename does, then hovers.
Outcome rename_in(const fs::path& folder, const std::string& from) {
  using server::Notification;
  bench::Editor editor(server::Handover{.roots = {base::Path(folder.string())}}, {.persist = false});
  editor.next(bench::Editor::ends_progress);
  std::vector<std::pair<File, std::string>> edits;
  for (File& file : sources_below(folder)) {
    if (std::optional<std::string> text = renamed(file.text, from, from + "_next")) {
      edits.emplace_back(std::move(file), std::move(*text));
    }
  }
  const auto uri = [](const File& file) { return *features::locate::uri_of(base::Path(file.path.string())); };
  const Clock::time_point start = Clock::now();
  for (const auto& [file, text] : edits) {
    editor.send(Notification{
        "textDocument/didOpen",
        Json{{"textDocument",
              {{"uri", uri(file)}, {"languageId", "systemverilog"}, {"version", 0}, {"text", file.text}}}}});
    editor.send(Notification{"textDocument/didChange", Json{{"textDocument", {{"uri", uri(file)}, {"version", 1}}},
                                                            {"contentChanges", Json::array({{{"text", text}}})}}});
  }
  for (const auto& [file, text] : edits) {
    std::ofstream(file.path, std::ios::binary) << text;
    editor.send(Notification{"textDocument/didSave", Json{{"textDocument", {{"uri", uri(file)}}}}});
  }
  const auto& [first, first_text] = edits.back();
  const std::size_t caret = first_text.find(from + "_next");
  editor.send(
      server::Request{server::RequestId(std::int64_t{2}), "textDocument/hover",
                      Json{{"textDocument", {{"uri", uri(first)}}}, {"position", position_of(first_text, caret)}}});
  Outcome outcome{.renamed = edits.size()};
  editor.next([&](const server::Message& message) {
    if (is_publication(message)) ++outcome.publications;
    return bench::Editor::answers(message, 2);
  });
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return outcome;
}

void server_rename_burst(benchmark::State& state, const std::optional<fs::path>& design) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("tarvex-bench-burst-{}", state.range(0));
  fs::remove_all(folder);
  if (design) {
    fs::copy(*design, folder, fs::copy_options::recursive);
  } else {
    write_generated(folder);
  }
  const std::optional<std::string> module = design ? most_named_module(sources_below(folder)) : "leaf";
  if (!module) return state.SkipWithError("no module is declared there");
  const std::optional<bench::ProgramRun> check =
      bench::run_program("tarvex", {"check", "--threads", "1", "--no-cache", folder.string()}, 2);
  if (!check) return state.SkipWithError("the program did not run on the tree");
  const std::size_t files = sources_below(folder).size();
  Outcome outcome;
  for (auto _ : state) outcome = rename_in(folder, *module);
  fs::remove_all(folder);
  state.counters["files"] = static_cast<double>(files);
  state.counters["renamed"] = static_cast<double>(outcome.renamed);
  state.counters["publications"] = outcome.publications;
  state.counters["answer_ms"] = outcome.seconds * 1e3;
  state.counters["check_ms"] = check->wall_seconds * 1e3;
  state.counters["answer_x_check"] = outcome.seconds / check->wall_seconds;
}

// The generated tree, and each design of TARVEX_DESIGNS.
const bool registered = [] {
  benchmark::RegisterBenchmark("server_rename_burst/generated",
                               [](benchmark::State& state) { server_rename_burst(state, std::nullopt); })
      ->Arg(0)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  const char* designs = std::getenv("TARVEX_DESIGNS");
  std::vector<fs::path> folders;
  std::error_code error;
  if (designs && *designs) {
    for (const fs::directory_entry& entry : fs::directory_iterator(designs, error)) {
      if (entry.is_directory()) folders.push_back(entry.path());
    }
  }
  std::ranges::sort(folders);
  int number = 0;
  for (const fs::path& design : folders) {
    benchmark::RegisterBenchmark(("server_rename_burst/" + design.filename().string()).c_str(),
                                 [design](benchmark::State& state) { server_rename_burst(state, design); })
        ->Arg(++number)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
