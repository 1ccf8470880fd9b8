// Instantiation plans: which parameters and ports, with which types, and the text they render to.
#include "vlog_refactor/instantiate.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/scope/scope.hpp"

namespace vlog_refactor::instantiate {
namespace {

InstantiationPlan plan_of(std::string_view module, std::string_view text) {
  auto plan = instantiation_plan(module, text);
  EXPECT_TRUE(plan) << plan.error();
  return plan ? *plan : InstantiationPlan{};
}

TEST(InstantiationPlan, ParametersPortsAndRendering) {
  const InstantiationPlan fifo =
      plan_of("fifo",
              "module fifo #(parameter DEPTH = 16, localparam M = DEPTH - 1, N = 2, parameter W = (8\n))"
              " (input logic [3:0] clk, din, output [1:0] c, d);\nendmodule\n");
  ASSERT_EQ(fifo.params.size(), 2u);
  EXPECT_EQ(fifo.params[0].default_value, "16");
  EXPECT_EQ(fifo.params[1].name, "W");
  EXPECT_EQ(fifo.params[1].default_value, "");
  ASSERT_EQ(fifo.ports.size(), 4u);
  EXPECT_EQ(fifo.ports[1].direction, "input");
  EXPECT_EQ(fifo.ports[1].port_type, "logic [3:0]");
  EXPECT_EQ(fifo.ports[3].direction, "output");
  EXPECT_EQ(fifo.ports[3].port_type, "[1:0]");
  EXPECT_EQ(fifo.render({"", "  "}),
            "fifo #(\n  .DEPTH(16),\n  .W()\n) u_fifo (\n  .clk(clk),\n  .din(din),\n  .c(c),\n  .d(d)\n);");

  const InstantiationPlan old = plan_of("m", "module m(q, r, s);\n  output reg [3:0] q, r;\nendmodule\n");
  EXPECT_EQ(old.ports[1].direction, "output");
  EXPECT_EQ(old.ports[1].port_type, "reg [3:0]");
  EXPECT_EQ(old.ports[2].direction, "");

  const InstantiationPlan escaped = plan_of("\\top$", "module \\top$ (input \\a+b );\nendmodule\n");
  EXPECT_TRUE(escaped.has_escaped_identifier());
  EXPECT_EQ(escaped.render({"", "  "}), "\\top$ \\u_top$ (\n  .\\a+b (\\a+b )\n);");
  EXPECT_EQ(plan_of("e", "module e;\nendmodule\n").render({"", "  "}), "e u_e ();");
}

// A template written into a module that declares nothing elaborates beside its module: each connection names a net
// of the port's name, which the module around it gets implicitly.
TEST(InstantiationPlan, TemplatesElaborate) {
  const std::string_view modules[] = {
      "module fifo #(parameter DEPTH = 16, localparam M = DEPTH - 1, parameter W = (8\n))"
      " (input logic [3:0] clk, din, output [1:0] c, d);\nendmodule\n",
      "module m(q, r, s);\n  output reg [3:0] q, r;\n  input s;\nendmodule\n",
      "module \\top$ (input \\a+b );\nendmodule\n",
      "module e;\nendmodule\n",
  };
  for (const std::string_view module : modules) {
    const std::string name(vlog_parser::parse_source_tolerant(module)
                               .file.items.front()
                               .get_if<vlog_parser::ast::ModuleDecl>()
                               ->name.text);
    const std::string top = "module top;\n" + plan_of(name, module).render({"  ", "  "}) + "\nendmodule\n";
    EXPECT_TRUE(testing::elaborates({{"m.sv", std::string(module)}, {"top.sv", top}}));
  }
}

TEST(InstantiationPlan, SlotsAndRefusals) {
  const std::string site = "module t;\n  wire a;\n\nendmodule\n";
  const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(site);
  const vlog_semantic::Semantics semantics = vlog_semantic::analyze(parse.file);
  auto plan = instantiation_plan("m", "module m #(parameter P = 1) (input a, b);\nendmodule\n",
                                 Site{&semantics, static_cast<std::uint32_t>(site.find("\n\n") + 1)});
  ASSERT_TRUE(plan);
  const auto numbered = [](std::size_t slot, std::string_view) { return fmt::format("${}", slot); };
  EXPECT_EQ(plan->render_with({"  ", "  "}, numbered), "m #(\n    .P($1)\n  ) $2 (\n    .a(a),\n    .b($3)\n  );");
  EXPECT_EQ(instantiation_plan("m", "module t;\nendmodule\n").error(),
            "the file that declared `m` no longer declares it, so tarvex cannot write an instantiation of it.");

  const scope::Source sources[] = {{base::Path("a.sv"), "module m;\nendmodule\n"},
                                   {base::Path("b.sv"), "module m;\nendmodule\npackage p;\nendpackage\n"}};
  const scope::Scope scope = scope::Scope::build(sources);
  EXPECT_EQ(
      module_definition(scope.index(), "m").error(),
      "`m` is declared in more than one indexed file (a.sv, b.sv); tarvex will not guess which one to instantiate.");
  EXPECT_EQ(module_definition(scope.index(), "p").error(), "tarvex indexes no module named `p`.");

  // A top copied for each of twelve boards: the first ten files and how many more.
  std::vector<scope::Source> boards;
  for (int board = 0; board < 12; ++board) {
    boards.push_back({base::Path(fmt::format("b{:02}/top.sv", board)), "module top;\nendmodule\n"});
  }
  EXPECT_EQ(module_definition(scope::Scope::build(boards).index(), "top").error(),
            "`top` is declared in more than one indexed file (b00/top.sv, b01/top.sv, b02/top.sv, b03/top.sv, "
            "b04/top.sv, b05/top.sv, b06/top.sv, b07/top.sv, b08/top.sv, b09/top.sv and 2 more); tarvex will not "
            "guess which one to instantiate.");
}

}  // namespace
}  // namespace vlog_refactor::instantiate
