#include "tarvex_server/features/rename.hpp"

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace tarvex_server::features::rename {
namespace {

// Which names of a file a rename must look for in files outside the index: only those another file can spell for
// the same declaration.
TEST(RenameReachTest, OnlyNamesOtherFilesCanUseReachThem) {
  const std::string text =
      "package p;\n"
      "  localparam int Width = 8;\n"
      "endpackage\n"
      "module m #(parameter int Depth = 2) (input logic clk);\n"
      "  localparam int Half = Depth / 2;\n"
      "  logic busy;\n"
      "  function automatic int twice(int x); return 2 * x; endfunction\n"
      "  sub u(.clk(clk));\n"
      "  assign busy = p::Width == Half;\n"
      "endmodule\n";
  const state::WorkspaceIndex index;
  const state::Document document = state::Document::analysed(base::Path("/w/m.sv"), text, index);
  struct Case {
    std::string_view word;
    int occurrence;  // of the word as a whole word, from 0
    bool reaches;
  };
  const Case cases[] = {
      {"p", 0, true},     {"p", 1, true},      // a unit, also through a scoped name
      {"Width", 0, true}, {"Width", 1, true},  // what a package declares
      {"m", 0, true},                          // a unit
      {"Depth", 0, true}, {"Depth", 1, true},  // a parameter, which `#(.Depth(4))` names elsewhere
      {"clk", 0, true},   {"clk", 2, true},    // a port, and a use of it inside
      {"clk", 1, true},   {"sub", 0, true},    // names the file takes from elsewhere
      {"Half", 0, false}, {"Half", 1, false},  // the body's own
      {"busy", 0, false}, {"busy", 1, false}, {"twice", 0, false}, {"x", 0, false}, {"u", 0, false},
  };
  for (const Case& c : cases) {
    std::size_t at = std::string::npos;
    for (int seen = -1; seen < c.occurrence;) {
      at = text.find(c.word, at == std::string::npos ? 0 : at + 1);
      ASSERT_NE(at, std::string::npos) << c.word;
      const auto word_char = [&](std::size_t i) {
        return std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_';
      };
      if ((at == 0 || !word_char(at - 1)) && !word_char(at + c.word.size())) ++seen;
    }
    EXPECT_EQ(other_files_can_use(document, static_cast<std::uint32_t>(at)), c.reaches)
        << c.word << " #" << c.occurrence;
  }
}

}  // namespace
}  // namespace tarvex_server::features::rename
