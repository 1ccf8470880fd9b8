`include "macros.svh"
module fifo(clk, d, q);
  input clk;
  input [7:0] d;
  output q;
`ifdef WIDE
  wire [7:0] q;
`else
  reg q;
`endif
  typedef enum logic [2:0] {IDLE, R[4]} state_t;
  typedef struct packed { logic [7:0] addr; logic ok; } req_t;
  state_t state = R2;
  req_t req = '{addr: d, ok: 1'b1};
  logic [7:0] addr;
  int q_arr[$];
  initial q_arr = q_arr.find with (item > 3);
  if (1) begin : g wire w; end else begin : g wire w; end
  covergroup cg @(posedge clk); addr : coverpoint addr; endgroup
  assign addr = g.w ? d : req.addr;
endmodule
module top(input clk);
  wire [7:0] d;
  wire q;
  fifo fifo (.clk, .d(d), .q(q));
endmodule
bind fifo chk u(.clk(clk));
bind top chk u(.clk(clk));
