=== the later of two
module m #(parameter P = 1);
  logic a;
  wire «a»;
//! `a` is already declared in this scope
  localparam «P» = 2;
  sub u (), «u» ();
  typedef struct { int f; bit «f»; } s_t;
  function void f(int x, int «x»); endfunction
  initial begin : «a» end
  for (genvar i = 0; i < 2; i++) begin : g end
  for (genvar i = 0; i < 2; i++) begin : «g» end
  if (A) begin : «g» end
endmodule
=== what may be declared twice
logic top;
logic top;
module m(q);
  output q;
  reg q;
`ifdef A
  wire a;
`else
  reg a;
`endif
  if (A) begin : g
    wire w;
    wire w;
  end else if (B) begin : g
  end else begin : g
  end
  case (A) 0: begin : h end default: begin : h end endcase
  function f(); endfunction
  function f(); endfunction
endmodule
=== a file with a syntax error
--- broken
module m;
  logic a;
  logic a;
  assign = ;
endmodule
=== a file whose parse found an `end` missing
--- broken
module m(input logic clk, input logic [1:0] s, output logic y);
  logic a;
  logic a;
  always_ff @(posedge clk) begin
    if (s[0]) begin
      y <= a;
    case (s)
      2'd0: y <= 1'b0;
    endcase
  end
endmodule
