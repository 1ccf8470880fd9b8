// A name declared more than once in one scope: one symbol, further declarations as references, and the repeats
// that a duplicate report needs.
#include <fmt/core.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/inspect.hpp"

namespace {

using namespace vlog_semantic;

struct DuplicateCase {
  std::string_view source;
  std::string_view name;
  std::string_view symbols;     // their kinds
  std::size_t references = 0;   // to the first symbol
  std::string_view duplicates;  // the kinds of the repeats
};

const DuplicateCase DuplicateCases[] = {
    {"module m(q); output q; reg q; endmodule", "q", "port", 2, ""},
    {"module m; task t; input a; reg a; endtask endmodule", "a", "tfarg", 1, ""},
    {"module m(output q); reg q; endmodule", "q", "port", 1, "var"},
    {"module m; logic a; logic a; endmodule", "a", "var", 1, "var"},
    {"module m;\n`ifdef A\nwire a;\n`else\nreg a;\n`endif\nendmodule", "a", "net", 1, "var"},
    {"module m; if (A) begin : g wire w; end else begin : g wire w; end endmodule", "g", "block", 1, "block"},
    {"module m; if (A) begin : g wire w; end else begin : g wire w; end endmodule", "w", "net net", 0, ""},
    {"module m; for (genvar i = 0; i < 2; i++) begin : g end for (genvar j = 0; j < 2; j++) begin : g end endmodule",
     "g", "block", 1, "block"},
    {"module m; initial begin for (int i = 0; i < 2; i++) ; for (int i = 0; i < 2; i++) ; end endmodule", "i",
     "var var", 2, ""},
    {"bind a chk u(); bind b chk u();", "u", "instance instance", 0, ""},
    {"typedef class c; class c; endclass", "c", "class", 1, ""},
    // Units at file level keep a symbol each, so that the index holds every declaration.
    {"module m; endmodule module m; endmodule", "m", "module module", 0, "module"},
    {"module m; endmodule package m; endpackage", "m", "module package", 0, "package"},
    // An out-of-body definition completes its prototype, and its formals complete the prototype's.
    {"class c; extern function void f(int a); endclass function void c::f(int a); endfunction", "f", "function", 1, ""},
    {"class c; extern function void f(int a); endclass function void c::f(int a); endfunction", "a", "tfarg", 1, ""},
    // The formals of a DPI import may be the types of nameless arguments.
    {"import \"DPI-C\" function void f(t, t);", "t", "tfarg", 0, ""},
};

class Repeats : public testing::TestWithParam<DuplicateCase> {};

TEST_P(Repeats, OneNameInOneScopeIsOneSymbol) {
  const DuplicateCase& test = GetParam();
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(test.source);
  const Semantics& model = analysis.model;

  std::vector<std::string_view> kinds;
  for (const SymbolId symbol : model.symbols_named(test.name)) kinds.push_back(word_of(model.symbols[symbol].kind));
  EXPECT_EQ(fmt::format("{}", fmt::join(kinds, " ")), test.symbols);
  if (!model.symbols_named(test.name).empty()) {
    EXPECT_EQ(model.references_of(model.symbols_named(test.name).front()).size(), test.references);
  }
  std::vector<std::string_view> repeats;
  for (const Duplicate& duplicate : model.duplicates) {
    if (duplicate.name == test.name) repeats.push_back(word_of(duplicate.kind));
  }
  EXPECT_EQ(fmt::format("{}", fmt::join(repeats, " ")), test.duplicates);
  EXPECT_THAT(inspect_semantics::faults(test.source), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(DuplicateCases, Repeats, testing::ValuesIn(DuplicateCases));

}  // namespace
