=== outputs and next-state inputs
module m(input clk, rst_ni, flush_i, input [3:0] sum);
  logic [3:0] cnt, cnt_d, cnt_q, cnt_q2, data_reg, data_next, mem_a, x_q;
  logic [3:0] regs_q [4];
  always_ff @(posedge clk) begin
    «cnt» <= cnt_d;
//! flip-flop output `cnt` does not end in `_reg`, `_r`, `_ff` or `_q`
    cnt_q <= «sum»;
//! next-state input of `cnt_q` is `sum`; name it `cnt_next`, `cnt_n` or `cnt_d`
    cnt_q2 <= cnt_q;
    data_reg <= «cnt_d»[1];
//! next-state input of `data_reg` is `cnt_d`; name it `data_next`, `data_n` or `data_d`
    regs_q[1][0] <= «cnt_d»;
    «data_next»[2] <= 1'b0;
  end
endmodule
=== reset and flush branches, holds, constants, memories and the block's own names
module m(input clk, rst_ni, flush_i, input [3:0] init, d);
  localparam logic [3:0] Init = 0;
  logic [3:0] cnt_q, cnt_d, mem[4], s;
  always_ff @(posedge clk) begin
    automatic logic [3:0] t;
    if (!rst_ni) cnt_q <= init;
    else if (flush_i||!rst_ni) cnt_q <= init;
    else cnt_q <= cnt_d;
    cnt_q <= cnt_q;
    cnt_q <= cnt_q + 1;
    cnt_q <= Init;
    mem[s] <= d;
    t <= d;
    {cnt_q, t} <= 0;
    s.f <= 0;
    \esc <= d;
    `Q <= d;
  end
  always @(posedge clk) cnt <= cnt_d;
endmodule
=== suffixes of the user's, with or without their underscore
--- option output = ["_o", "", "q"]
--- option input = ["_i"]
--- option waive_ifs_with_conditions = []
module m(input clk, rst_ni, input [3:0] a, a_i);
  logic [3:0] x_o, y_q_, z_q;
  always_ff @(posedge clk) begin
    if (!rst_ni) x_o <= «a»;
//! next-state input of `x_o` is `a`; name it `x_i`
    z_q <= x_i;
    «y_q_» <= a_i;
//! flip-flop output `y_q_` does not end in `_o` or `_q`
  end
endmodule
=== names of the user's that are no flip-flops
--- option waive_lhs_regex = "tmp_.*"
module m(input clk, input [3:0] a);
  logic [3:0] tmp_x, mem_x;
  always_ff @(posedge clk) begin
    tmp_x <= a;
    «mem_x» <= a;
  end
endmodule
=== no output suffix at all
--- option output = ["_"]
module m(input clk, input [3:0] a);
  logic [3:0] cnt;
  always_ff @(posedge clk) cnt <= a;
endmodule
