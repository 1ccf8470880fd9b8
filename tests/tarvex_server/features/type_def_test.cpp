#include "tarvex_server/features/type_def.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tarvex_server::features::type_def {
namespace {

// The text of the type name found at the first `word` (shifted), or "" for none.
std::string found(const state::Document& document, std::string_view word, int nth = 0, std::uint32_t shift = 0) {
  std::size_t offset = document.text().find(word);
  while (nth-- > 0) offset = document.text().find(word, offset + 1);
  const auto range = type_name(document, static_cast<std::uint32_t>(offset) + shift);
  if (!range) return "";
  return std::to_string(range->start) + ":" + std::string(document.text().substr(range->start, range->size()));
}

TEST(TypeDefTest, FindsTheTypeNameOfEachDeclarationForm) {
  const vlog_semantic::workspace::WorkspaceIndex index;
  const std::string text =
      "typedef logic [3:0] nib_t;\n"                               // 0
      "typedef struct packed { nib_t lo; logic hi; } pair_t;\n"    // 27
      "interface bus_if; modport mp(); endinterface\n"             // 81
      "module m(input nib_t a, bus_if.mp port, input logic k);\n"  // 126
      "  pkg::word_t q;\n"
      "  nib_t v = a;\n"
      "  logic plain;\n"
      "  bus_if inst();\n"
      "  always_comb begin : named\n"
      "    pair_t inner;\n"
      "  end\n"
      "  if (1) begin : g\n"
      "    nib_t in_generate;\n"
      "  end\n"
      "  function automatic nib_t f(pair_t arg); return arg.lo; endfunction\n"
      "endmodule\n";
  const state::Document document = state::Document::analysed(base::Path("/p/m.sv"), text, index);
  struct Case {
    std::string_view word;
    int nth;
    std::string expected;
  };
  // Where `context` starts, and the name found there.
  const auto at = [&](std::string_view context) {
    const std::size_t offset = text.find(context);
    return std::to_string(offset) + ":" + std::string(context.substr(0, context.find_first_of(" .")));
  };
  const Case cases[] = {
      {"nib_t v", 0, at("nib_t v")},  // on the type name itself
      {"v = a", 0, at("nib_t v")},    // on the declared name
      {"a;", 0, at("nib_t a")},       // on a later use of an ANSI port
      {"port,", 0, at("bus_if.mp")},  // an interface with a modport: the interface's name
      {"k)", 0, ""},                  // a keyword type
      {"plain", 0, ""},
      {"q;", 0, at("word_t")},                      // after a package prefix
      {"bus_if inst", 0, at("bus_if inst")},        // a use of an interface is the type itself
      {"lo;", 0, at("nib_t lo")},                   // a struct member
      {"inner", 0, at("pair_t inner")},             // in a named block of an always block
      {"in_generate", 0, at("nib_t in_generate")},  // in a generate branch
      {"arg)", 0, at("pair_t arg")},                // a function's argument
  };
  for (const Case& c : cases) EXPECT_EQ(found(document, c.word, c.nth), c.expected) << c.word;
}

TEST(TypeDefTest, AnswersOnBrokenText) {
  const vlog_semantic::workspace::WorkspaceIndex index;
  for (const std::string text : {"module m; nib_t", "typedef struct { nib_t", "module m(input a_t", "\"x"}) {
    const state::Document document = state::Document::analysed(base::Path("/p/b.sv"), text, index);
    for (std::uint32_t offset = 0; offset <= text.size() + 1; ++offset) type_name(document, offset);
  }
  SUCCEED();
}

}  // namespace
}  // namespace tarvex_server::features::type_def
