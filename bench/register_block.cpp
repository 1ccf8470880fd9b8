#include "bench/register_block.hpp"

#include <iterator>

#include <fmt/core.h>

namespace bench {
namespace {

constexpr int Registers = 1900;
constexpr int Assignments = 3000;
constexpr int DecoderArms = 480;
constexpr int WideTerms = 50;
constexpr int WideLines = 40;

using Out = std::back_insert_iterator<std::string>;

// Three one-line declarations for each register, and one for each assignment's target.
void declarations(Out out) {
  for (int reg = 0; reg < Registers; ++reg) {
    fmt::format_to(
        out,
        "  logic [31:0] ctrl_reg{0}_q;\n  logic [31:0] ctrl_reg{0}_qs;\n  logic ctrl_reg{0}_we, ctrl_reg{0}_err;\n",
        reg);
  }
  for (int at = 0; at < Assignments; ++at) fmt::format_to(out, "  logic [31:0] hw_q{};\n", at);
}

// One primitive, with three to five parameters overridden and eight to twelve ports connected by name.
void instances(Out out) {
  static constexpr std::string_view Parameters[] = {".Width    (32)", ".Access   (AccessRW)", ".Reset    (32'h{0:x})",
                                                    ".Shadowed (1'b0)", ".Mubi     (1'b{1})"};
  static constexpr std::string_view Ports[] = {".clk_i    (clk_i)",
                                               ".rst_ni   (rst_ni)",
                                               ".we       (ctrl_reg{0}_we)",
                                               ".wd       (reg_wdata[{1}:0])",
                                               ".de       (hw_de[{2}])",
                                               ".d        (hw_d[{2}])",
                                               ".qe       ()",
                                               ".q        (ctrl_reg{0}_q)",
                                               ".qs       (ctrl_reg{0}_qs)",
                                               ".err      (ctrl_reg{0}_err)",
                                               ".ds       ()",
                                               ".busy     (busy[{2}])"};
  for (int reg = 0; reg < Registers; ++reg) {
    fmt::format_to(out, "  regcell #(\n");
    const int parameters = 3 + reg % 3;
    for (int at = 0; at < parameters; ++at) {
      fmt::format_to(out, "    {}{}\n", fmt::format(fmt::runtime(Parameters[at]), reg * 4, reg % 2),
                     at + 1 < parameters ? "," : "");
    }
    fmt::format_to(out, "  ) u_reg{} (\n", reg);
    const int ports = 8 + reg % 5;
    for (int at = 0; at < ports; ++at) {
      fmt::format_to(out, "    {}{}\n", fmt::format(fmt::runtime(Ports[at]), reg, reg % 32, reg % 64),
                     at + 1 < ports ? "," : "");
    }
    fmt::format_to(out, "  );\n");
  }
}

void assignments(Out out) {
  for (int at = 0; at < Assignments; ++at) {
    const int reg = at % Registers;
    fmt::format_to(out, "  assign hw_q{} = ctrl_reg{}_q[{}:0] ^ {{31'b0, reg_we[{}]}};\n", at, reg, at % 32, at % 64);
  }
}

// The address decoder: one arm for each register that software can reach.
void decoder(Out out) {
  fmt::format_to(out, "  always_comb begin\n    addr_hit = '0;\n    case (reg_addr)\n");
  for (int arm = 0; arm < DecoderArms; ++arm) {
    fmt::format_to(out, "      12'h{:03x}: addr_hit[{}] = 1'b1;\n", arm * 4, arm);
  }
  fmt::format_to(out, "      default: addr_hit = '0;\n    endcase\n  end\n");
}

// The error and enable reductions, fifty terms on a line.
void wide_lines(Out out) {
  for (int line = 0; line < WideLines; ++line) {
    const bool any = line % 2 == 0;
    fmt::format_to(out, "  assign {}{} =", any ? "any_err" : "all_we", line);
    for (int term = 0; term < WideTerms; ++term) {
      const int reg = (line * WideTerms + term) % Registers;
      fmt::format_to(out, "{} ctrl_reg{}_{}", term == 0 ? "" : any ? " |" : " &", reg, any ? "err" : "we");
    }
    fmt::format_to(out, ";\n");
  }
}

void module(Out out, int copy) {
  fmt::format_to(out,
                 "// Generated register block {0}.\n"
                 "module reg_block{0} (\n"
                 "  input  logic        clk_i,\n"
                 "  input  logic        rst_ni,\n"
                 "  input  logic [11:0] reg_addr,\n"
                 "  input  logic [31:0] reg_wdata,\n"
                 "  input  logic [63:0] reg_we,\n"
                 "  input  logic [63:0] hw_de,\n"
                 "  input  logic [31:0] hw_d[64],\n"
                 "  output logic [63:0] busy\n"
                 ");\n",
                 copy);
  declarations(out);
  fmt::format_to(out, "  logic [{}:0] addr_hit;\n", DecoderArms - 1);
  instances(out);
  assignments(out);
  decoder(out);
  wide_lines(out);
  fmt::format_to(out, "endmodule\n");
}

}  // namespace

std::string register_block(int copies) {
  std::string text;
  for (int copy = 0; copy < copies; ++copy) {
    if (copy > 0) text += '\n';
    module(std::back_inserter(text), copy);
  }
  return text;
}

}  // namespace bench
