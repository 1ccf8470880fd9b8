// The tool `port` through the program's pipes, over files with CR LF line breaks.
#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_mcp/session.hpp"

namespace tarvex_mcp {
namespace {

std::string crlf(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(PortOverPipes, AddedAfterAPortThenRemovedAgain) {
  const std::string fifo =
      "module fifo (\n"
      "    input  logic       clk,\n"
      "    input  logic       rst_n,\n"
      "    output logic [7:0] data_o\n"
      ");\n"
      "  assign data_o = '0;\n"
      "endmodule\n";
  const std::string top =
      "module top;\n"
      "  logic clk, rst_n, en;\n"
      "  logic [7:0] d0;\n"
      "  fifo u0 (\n"
      "      .clk    (clk  ),\n"
      "      .rst_n  (rst_n),\n"
      "      .data_o (d0   )\n"
      "  );\n"
      "endmodule\n";
  const std::string by_position = "module old;\n  logic c, r, en;\n  fifo u1 (c, r, );\nendmodule\n";
  const support::TempDir dir(
      {{".git/HEAD", ""}, {"rtl/fifo.sv", crlf(fifo)}, {"rtl/top.sv", crlf(top)}, {"rtl/old.sv", crlf(by_position)}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));

  EXPECT_EQ(session.call("port", {{"module", "fifo"}, {"add", "input logic en"}, {"after", "clk"}}),
            "error: `u1` in rtl/old.sv connects `fifo` by position, so a port placed after `clk` would shift every "
            "later connection; give it named connections first, or omit `after`.");
  EXPECT_EQ(dir.read("rtl/fifo.sv"), crlf(fifo));
  dir.write("rtl/old.sv",
            crlf("module old;\n  logic c, r, en;\n  fifo u1 (.clk(c), .rst_n(r), .data_o());\nendmodule\n"));

  EXPECT_EQ(session.call("port", {{"module", "fifo"}, {"add", "input logic en"}, {"after", "clk"}}),
            "added port en in module fifo: 2 instantiations in 2 files\n");
  EXPECT_EQ(dir.read("rtl/fifo.sv"), crlf("module fifo (\n"
                                          "    input  logic       clk,\n"
                                          "    input  logic       en,\n"
                                          "    input  logic       rst_n,\n"
                                          "    output logic [7:0] data_o\n"
                                          ");\n"
                                          "  assign data_o = '0;\n"
                                          "endmodule\n"));
  EXPECT_EQ(dir.read("rtl/top.sv"), crlf("module top;\n"
                                         "  logic clk, rst_n, en;\n"
                                         "  logic [7:0] d0;\n"
                                         "  fifo u0 (\n"
                                         "      .clk    (clk  ),\n"
                                         "      .en     (en   ),\n"
                                         "      .rst_n  (rst_n),\n"
                                         "      .data_o (d0   )\n"
                                         "  );\n"
                                         "endmodule\n"));
  EXPECT_EQ(dir.read("rtl/old.sv"),
            crlf("module old;\n  logic c, r, en;\n  fifo u1 (.clk(c), .en(en), .rst_n(r), .data_o());\nendmodule\n"));

  dir.write("rtl/fifo.sv", crlf("module fifo (\n"
                                "    input  logic       clk,\n"
                                "    input  logic       en,\n"
                                "    input  logic       rst_n,\n"
                                "    output logic [7:0] data_o\n"
                                ");\n"
                                "  assign data_o = en ? '1 : '0;\n"
                                "endmodule\n"));
  EXPECT_EQ(session.call("port", {{"module", "fifo"}, {"remove", "en"}}),
            "error: `en` is still used inside `fifo` at rtl/fifo.sv:7; remove those uses first.");
  dir.write("rtl/fifo.sv", dir.read("rtl/fifo.sv").replace(dir.read("rtl/fifo.sv").find("en ? '1 : '0"), 12, "'0"));
  EXPECT_EQ(session.call("port", {{"module", "fifo"}, {"remove", "en"}}),
            "removed port en in module fifo: 2 instantiations in 2 files\n"
            "warning: `.en (en )` at rtl/top.sv:6 was deleted with the port.\n");
  EXPECT_EQ(dir.read("rtl/fifo.sv"), crlf(fifo));
  EXPECT_EQ(dir.read("rtl/top.sv"), crlf(top));
  EXPECT_EQ(dir.read("rtl/old.sv"),
            crlf("module old;\n  logic c, r, en;\n  fifo u1 (.clk(c), .rst_n(r), .data_o());\nendmodule\n"));
  EXPECT_EQ(session.finish(), 0);
}

}  // namespace
}  // namespace tarvex_mcp
