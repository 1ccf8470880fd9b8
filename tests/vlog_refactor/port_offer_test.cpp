// The port offers at a position: which apply, with which titles, in their fixed order.
#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/ports/offer.hpp"
#include "vlog_refactor/ports/propagate.hpp"

namespace vlog_refactor::ports::offer {
namespace {

using testing::Project;

std::vector<std::string> titles(const Project& project, std::string_view word, int nth = 0) {
  const std::string_view text = project.text("t.sv");
  const vlog_parser::TolerantParse whole = vlog_parser::parse_source_tolerant(text);
  const Parsed parse{&whole.file, whole.diagnostics};
  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(whole.file);
  std::vector<std::string> found;
  for (const PortOffer& offer :
       port_offers_in(project.sources, base::Path("t.sv"), parse, semantics, project.at("t.sv", word, nth))) {
    found.push_back(offer.title);
  }
  return found;
}

TEST(PortOffers, TitlesAtEachPlace) {
  const Project project{
      {"adder.sv", "module adder(input a, b, output sum);\nendmodule\n"},
      {"t.sv",
       "module t(clk, d, q);\n  input clk;\n  input d;\n  output q;\n  assign q = d;\n  wire a, b, sum;\n"
       "  adder u1 (.a(a));\n  adder u2 (.*);\n  adder u3 (a, b, sum);\nendmodule\n"
       "module top;\n  t i0 (.clk(), .d(), .q()), i1 (.clk(c), .d(), .q());\nendmodule\n"},
  };
  EXPECT_EQ(titles(project, "clk"), (std::vector<std::string>{"tarvex: remove port `clk` (updates 2 instantiations)",
                                                              "tarvex: convert ports to ANSI (3 ports)"}));
  // `d` is still read in the body.
  EXPECT_EQ(titles(project, "d"), (std::vector<std::string>{"tarvex: convert ports to ANSI (3 ports)"}));
  // The header of the module around an instance converts from there too.
  EXPECT_EQ(titles(project, "u1"),
            (std::vector<std::string>{"tarvex: connect 2 missing ports", "tarvex: convert ports to ANSI (3 ports)"}));
  EXPECT_EQ(titles(project, "u2"),
            (std::vector<std::string>{"tarvex: expand .* (3 connections)", "tarvex: convert ports to ANSI (3 ports)"}));
  EXPECT_EQ(titles(project, "u3"), (std::vector<std::string>{"tarvex: convert ports to ANSI (3 ports)"}));
  // Inside the body, away from ports and instances, nothing is offered.
  EXPECT_TRUE(titles(project, "assign").empty());
}

TEST(PortOffers, NoExpandInAFileThatDoesNotParse) {
  const Project project{
      {"adder.sv", "module adder(input a, b, output sum);\nendmodule\n"},
      {"t.sv", "module t;\n  wire a;\n  adder u2 (.*);\n  assign = ;\nendmodule\n"},
  };
  EXPECT_TRUE(titles(project, "u2").empty());
}

// A comment after the last connection puts the first new one's comma and its text in two places; the title counts
// ports, and the refactoring it resolves to counts alike, or the editor could not match them.
TEST(PortOffers, ConnectCountsPortsNotEdits) {
  const Project project{
      {"adder.sv", "module adder(input a, b, output sum);\nendmodule\n"},
      {"t.sv", "module t;\n  wire a;\n  adder u1 (\n    .a(a) // first\n  );\nendmodule\n"},
  };
  EXPECT_EQ(titles(project, "u1"), (std::vector<std::string>{"tarvex: connect 2 missing ports"}));
  scope::Scope scope = scope::Scope::build(project.sources);
  const auto connected = connection(scope, base::Path("t.sv"), project.at("t.sv", "u1"));
  ASSERT_TRUE(connected) << connected.error();
  EXPECT_EQ(connected->count, 2u);
}

// Connecting refuses a port declared in an `ifdef arm of the module's header, so it is not offered either.
TEST(PortOffers, NoConnectOfAPortInAConditionalArm) {
  const Project project{
      {"m.sv", "module m (\n  input a,\n`ifdef X\n  input b,\n`endif\n  input c\n);\nendmodule\n"},
      {"t.sv", "module t;\n  wire a, b, c;\n  m u (.a(a), .c(c));\n  m v (.b(b));\nendmodule\n"},
  };
  EXPECT_TRUE(titles(project, "u").empty());
  // The ports `v` misses stand outside the arm.
  EXPECT_EQ(titles(project, "v"), (std::vector<std::string>{"tarvex: connect 2 missing ports"}));
}

}  // namespace
}  // namespace vlog_refactor::ports::offer
