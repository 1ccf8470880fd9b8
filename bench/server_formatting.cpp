#include <algorithm>
#include <chrono>
#include <string>

#include "bench/bench.hpp"
#include "tarvex_server/features/format.hpp"
#include "tarvex_server/features/format_auto_style.hpp"
#include "vlog_formatter/format.hpp"

namespace {

// About 5,000 lines that are not laid out yet, so that the request formats, verifies and answers an edit.
std::string untidy_file() {
  std::string text;
  for (int unit = 0; std::ranges::count(text, '\n') < 5000; ++unit) {
    text += "module m" + std::to_string(unit) + "(input a,input b,output   reg [3:0] q);\n";
    for (int i = 0; i < 40; ++i) text += "always @(posedge a) if (b) q<=q+" + std::to_string(i) + "; else q <= 0;\n";
    text += "endmodule\n";
  }
  return text;
}

// A whole-document formatting request without its JSON, as a multiple of the formatter library alone on the same
// text, measured side by side in each iteration.
void server_whole_document_format(benchmark::State& state) {
  const std::string text = untidy_file();
  const vlog_semantic::workspace::WorkspaceIndex index;
  const tarvex_server::state::Document document = tarvex_server::state::Document::analysed(std::nullopt, text, index);
  tarvex_server::features::auto_style::AutoStyles styles;
  double library = 0, request = 0;
  for (auto _ : state) {
    library += bench::seconds_of([&] { benchmark::DoNotOptimize(vlog_formatter::format_text(text, {})); });
    request += bench::seconds_of([&] {
      const auto settings = tarvex_server::features::format::settings_for(base::Path("/tmp/bench.sv"), {}, {2, true});
      benchmark::DoNotOptimize(styles.format_document("file:///tmp/bench.sv", document, settings.config));
    });
  }
  state.counters["lines"] = static_cast<double>(std::ranges::count(text, '\n'));
  state.counters["x_library"] = request / library;
}

}  // namespace

BENCHMARK(server_whole_document_format)->Unit(benchmark::kMillisecond)->Iterations(5);
