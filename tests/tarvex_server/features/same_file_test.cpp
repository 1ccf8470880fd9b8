#include "tarvex_server/handlers/same_file.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tarvex_server/server/router.hpp"

namespace tarvex_server::handlers::same_file {
namespace {

using server::Json;

// The position of the first `word` in `text`, shifted by `shift` bytes; ASCII texts only.
Json at(std::string_view text, std::string_view word, std::uint32_t shift = 0) {
  const std::size_t offset = text.find(word) + shift;
  const std::size_t line_start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
  const std::size_t character = line == 0 ? offset : offset - line_start - 1;
  return {{"textDocument", {{"uri", "file:///x.sv"}}}, {"position", {{"line", line}, {"character", character}}}};
}

// Whether a method's row takes the answer from the buffer. Renaming waits for the queue, so its own test is asked.
bool answered_by_the_buffer(const state::Document& document, std::string_view method, const Json& params) {
  if (method == "textDocument/prepareRename") return rename(document, params);
  const server::Route* route = server::find_route(method);
  return route && route->ahead == server::Ahead::Buffer && route->from_buffer(document, params);
}

TEST(SameFileTest, WhichRequestsTheBufferAnswers) {
  const vlog_semantic::workspace::WorkspaceIndex index;
  const std::string text =
      "`include \"defs.svh\"\n"
      "`define OWN 1\n"
      "`define GONE 2\n"
      "`undef GONE\n"
      "module m(input p);\n"
      "  wire w = `OWN + `GONE + `INCLUDED + other_pkg::x;\n"
      "  always_comb begin\n"
      "    logic tmp;\n"
      "    tmp = p;\n"
      "  end\n"
      "  task t; logic tv; endtask\n"
      "endmodule\n"
      "function automatic int unit_f; int local_v; return local_v; endfunction\n";
  const state::Document document = state::Document::analysed(base::Path("/p/x.sv"), text, index);
  const state::Document untitled = state::Document::analysed(std::nullopt, text, index);
  struct Case {
    std::string_view method;
    Json params;
    bool expected;
    const state::Document* in = nullptr;
  };
  const Case cases[] = {
      {"textDocument/foldingRange", Json(), true},
      {"textDocument/documentSymbol", Json::object(), true},
      {"textDocument/hover", Json::object(), false},                      // no position
      {"textDocument/hover", Json{{"position", {{"line", -1}}}}, false},  // one that does not decode
      {"textDocument/hover", at(text, "`OWN", 1), true},                  // defined here
      {"textDocument/hover", at(text, "`GONE", 1), true},                 // the define counts, not the undef
      {"textDocument/hover", at(text, "`INCLUDED", 1), false},            // defined elsewhere
      {"textDocument/hover", at(text, "  wire"), true},                   // a blank
      {"textDocument/hover", at(text, "x;"), false},                      // another file's name
      {"textDocument/definition", at(text, "defs"), false},               // an include directive
      {"textDocument/definition", at(text, "p);"), true},
      {"textDocument/definition", at(text, "other_pkg"), false},
      {"textDocument/references", at(text, "tmp = "), true},    // in an unnamed block
      {"textDocument/references", at(text, "p);"), false},      // a port
      {"textDocument/references", at(text, "tv;"), false},      // a task's variable
      {"textDocument/references", at(text, "module m"), true},  // a keyword
      {"textDocument/references", at(text, "m(input"), false},  // a unit
      {"textDocument/references", at(text, "p);"), true, &untitled},
      {"textDocument/prepareRename", at(text, "p);"), true, &untitled},
      {"textDocument/prepareRename", at(text, "tmp = "), false},   // inside a module
      {"textDocument/prepareRename", at(text, "local_v;"), true},  // a file-level function
      {"textDocument/typeDefinition", at(text, "p);"), true},      // a keyword type
      {"textDocument/typeDefinition", at(text, "tv;"), true},
      {"textDocument/implementation", at(text, "p);"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answered_by_the_buffer(c.in ? *c.in : document, c.method, c.params), c.expected)
        << c.method << " " << c.params.dump();
  }
}

}  // namespace
}  // namespace tarvex_server::handlers::same_file
