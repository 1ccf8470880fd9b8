// Analysis takes any tree and never fails; cycles and long chains end.
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/cases.hpp"
#include "tests/vlog_semantic/project.hpp"

namespace {

using namespace vlog_semantic;

std::vector<std::string_view> model_names(const inspect_semantics::Analysis& analysis) {
  std::vector<std::string_view> names;
  for (const Symbol& symbol : analysis.model.symbols) names.push_back(symbol.name);
  return names;
}

TEST(BadInput, ATextThatDoesNotLexGivesOnlyTheRoot) {
  for (const std::string_view text : {"", "/* never closed", "module m; string s = \"open\nendmodule"}) {
    const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
    EXPECT_EQ(analysis.model.scopes.size(), 1u) << text;
    EXPECT_EQ(analysis.model.symbols.size(), 0u) << text;
    EXPECT_THAT(inspect_semantics::faults(text), testing::IsEmpty()) << text;
  }
}

TEST(BadInput, HalfTypedCodeKeepsWhatItDeclares) {
  const std::string_view text = "module m(input a\n  wire w = a +;\n  always_ff @(posedge clk) begin\n    w <= ";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  EXPECT_THAT(model_names(analysis), testing::Contains("m"));
  EXPECT_THAT(inspect_semantics::faults(text, inspect_semantics::Accounting::WhenClean), testing::IsEmpty());
}

TEST(BadInput, CyclesEnd) {
  const std::string_view text = R"(module m;
  typedef t t;
  typedef a_t b_t;
  typedef b_t a_t;
  t x;
  b_t y;
  initial begin x.f = 0; y.g = 0; end
endmodule
class a extends b; endclass
class b extends a; function void f(); z = 1; endfunction endclass
package p; import q::*; export q::*; endpackage
package q; import p::*; export p::*; endpackage
module n; import p::*; wire w = v; endmodule)";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  EXPECT_EQ(cases::meaning(analysis, "f", 1), "none");
  EXPECT_EQ(cases::meaning(analysis, "g", 1), "none");
  EXPECT_EQ(cases::meaning(analysis, "z", 1), "Inherited a");
  EXPECT_EQ(cases::meaning(analysis, "v", 1), "Unresolved");
  EXPECT_THAT(inspect_semantics::faults(text), testing::IsEmpty());

  // The same packages in two files, which only the index can follow round.
  const project::Project project({{"p.sv", "package p; import q::*; export q::*; endpackage"},
                                  {"q.sv", "package q; import p::*; export p::*; endpackage"},
                                  {"n.sv", "module n; import p::*; wire w = v; endmodule"}});
  EXPECT_EQ(project.target("n.sv", "v"), "nothing");
  EXPECT_EQ(project.index().exports("p").names, std::vector<std::string>{});
}

TEST(BadInput, LongChainsAndDeepExpressionsFinish) {
  std::string path = "module m; wire w = a";
  for (int segment = 0; segment < 1000; ++segment) path += ".s" + std::to_string(segment);
  path += ";\nwire v = ";
  for (int operand = 0; operand < 1000; ++operand) path += "b + ";
  path += "b;\nendmodule";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(path);
  // A path is followed for 32 segments, and then no further.
  EXPECT_EQ(cases::meaning(analysis, "s30", 1),
            "External "
            "a::s0::s1::s2::s3::s4::s5::s6::s7::s8::s9::s10::s11::s12::s13::s14::s15::s16::s17::s18::s19::s20::s21::"
            "s22::s23::s24::s25::s26::s27::s28::s29::s30 hierarchical [Member]");
  EXPECT_EQ(cases::meaning(analysis, "s31", 1), "none");
  EXPECT_EQ(cases::meaning(analysis, "b", 1001), "Unresolved");
}

}  // namespace

namespace {

std::string awkward_source() {
  std::ifstream in("sources/awkward.sv", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> unresolved(std::string_view text) {
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  std::vector<std::string> names;
  for (const vlog_semantic::Reference& reference : analysis.model.references) {
    if (reference.resolution.is_unresolved()) names.emplace_back(reference.name);
  }
  return names;
}

void replace(std::string& text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
}

// Non-ANSI ports completed in rival branches, a ranged enumerator, pattern keys, the iterator of a `with` clause,
// equal arm labels, `fifo fifo`, `addr : coverpoint addr` and two binds of one instance name.
TEST(AwkwardFile, AccusesNothingButAMisspeltName) {
  const std::string text = awkward_source();
  ASSERT_FALSE(text.empty());
  EXPECT_THAT(unresolved(text), testing::IsEmpty());
  EXPECT_THAT(inspect_semantics::faults(text), testing::IsEmpty());

  std::string connection = text;
  replace(connection, ".d(d)", ".d(dd)");
  EXPECT_THAT(unresolved(connection), testing::ElementsAre("dd"));
  // An include at file level is of macros, and silences nothing.
  std::string below_include = text;
  replace(below_include, "g.w ? d", "g.w ? dx");
  EXPECT_THAT(unresolved(below_include), testing::ElementsAre("dx"));
}

}  // namespace
