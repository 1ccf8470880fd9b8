macromodule empty;
endmodule

program plain ();
endprogram

module old (a, b, y);
  input wire [7:0] a, b;
  output reg y;
  wire (strong0, weak1) #2 [7:0] w = a;
  wire [7:0] #(1:2:3) late;
  genvar i, j;
  defparam u.WIDTH = 8, v.DEPTH = 2;
  alias w = late;
  assign (pull0, pull1) #1 y = a, w = b;
  assign the_first_of_the_targets = the_first_of_the_sources,
    the_second_of_the_targets = the_second_of_the_sources;
  nand #(1, 2) g1 (y, a, b), (y, b, a);
  (* keep *)
  wire kept;;
  $error("unsupported");
endmodule : old

module top
  import pkg::*;
#(parameter int Width = 8, type T = logic) (
  input logic clk,
  (* mark *) input logic [Width-1:0] data [2],
  output var T result = '0,
  bus_if.master bus
);
  inv #(8) u0 (a, , y),
    u1 [3:0] (b, z);
  sub u_sub (.*, .clk, .unused());
  fifo #(.WIDTH(8)) u_fifo (
    .clk(clk),
    .data_in(
      the_first_of_the_sources & the_second_of_the_sources & the_third_of_the_many_long_sources
    )
  );
  bind top.u[1] : a, b checks u_checks (.*);

  generate
    for (genvar i = 0; i < N; i++) begin : g_lane
      if (i == 0) assign c[i] = cin;
      else if (i == 1) begin
        assign c[i] = 0;
      end else begin : g_chain
        assign c[i] = co[i-1];
      end : g_chain
    end
  endgenerate
  case (MODE)
    0, 1: assign y = a;
    default: begin
      final $display("done");
    end
  endcase
endmodule

module policies #(
  parameter my_pkg::some_policy_t PolicyVector [my_reg_pkg::NumRegisters] =
    '{my_reg_pkg::NumRegisters{0}},
  TheDefaultPolicyVectorOfTheSecondBankOfRegisters [my_reg_pkg::NumRegisters] =
    '{my_reg_pkg::NumRegisters{0}},
  parameter logic [31:0] TheFirstWords [5] =
    '{32'h0000_0001, 32'h0000_0002, 32'h0000_0003, 32'h0000_0004, 32'h0000_0005},
  parameter logic [31:0] TheWholeTable [8] =
    '{
      32'h0000_0001,
      32'h0000_0002,
      32'h0000_0003,
      32'h0000_0004,
      32'h0000_0005,
      32'h0000_0006,
      32'h0000_0007,
      32'h0000_0008
    }
) (
  input my_pkg::some_policy_t policy_vector_in [my_reg_pkg::NumRegisters] =
    '{my_reg_pkg::NumRegisters{0}}
);
endmodule

interface bus_if (input clk);
  modport master (output a, b, import task send(int n)), slave (input a, b);
  default clocking cb @(posedge clk);
    default input #1step output negedge #2;
    input #1 a, b = top.b;

    output posedge c;
  endclocking : cb
  default clocking cb;
endinterface
