=== read and never written
module m(output y);
  wire «w»;
//! `w` is read but never driven
  logic «index», «argument», «released», mem [2];
  function logic pure_f(input logic a); return a; endfunction
  assign y = w + pure_f(argument) + released;
  always @* begin mem[index] = 0; release released; end
endmodule
=== drivers
module m(output y);
  wire part, initialised = 0, gate_out, aliased;
  supply0 gnd;
  tri1 pulled;
  logic forced, counted, in_task, unpacked, errors, _spare;
  event triggered;
  assign part[0] = 1;
  buf (gate_out, y);
  alias aliased = y;
  if (A) begin : g wire by_path; assign y = by_path; end
  assign g.by_path = 1;
  task t; in_task = 1; endtask
  initial begin force forced = 1; y = counted++; -> triggered; '{unpacked} = y; end
  assert property (y) else errors++;
  always @(triggered) y = {part, initialised, gate_out, aliased, gnd, pulled, forced, counted, in_task, unpacked, errors, _spare};
`ifdef A
  wire twice, never_used;
`else
  wire twice = 1, never_used;
`endif
  assign y = twice;
endmodule
=== what may be a driver
module m(output y);
  logic named, shorthand, task_arg, plusarg, method_arg, output_arg, clocked, in_macro, by_test_bench;
  logic scanned, foreign_arg;
  sub u (.o(named), .shorthand);
  function logic f(output logic o); endfunction
  clocking cb @(posedge y); output clocked; endclocking
  `FF(in_macro, y)
  initial begin
    t(task_arg);
    if ($value$plusargs("N=%d", plusarg)) y = mbx.try_get(method_arg) + f(output_arg);
    y = $fscanf(fd, "%d", scanned) + elsewhere_f(foreign_arg);
  end
  assign y = {named, shorthand, task_arg, plusarg, method_arg, output_arg, clocked, in_macro, by_test_bench};
  assign y = {scanned, foreign_arg};
endmodule
module wildcard(output y);
  wire a;
  sub u (.*);
  assign y = a;
endmodule
--- other
initial force tb.m.by_test_bench = 1;
=== what a formal tool drives
module m(output y);
  (* anyconst *) reg [3:0] key;
  (* keep, anyseq *) logic any;
  (* allconst *) logic [1:0] all, every;
  (* keep = "anyconst" *) logic «kept»;
//! `kept` is read but never driven
  assign y = key ^ any ^ all ^ every ^ kept;
endmodule
=== nothing in a file that did not parse, where a driver may have been read as something else
--- broken
module m(input clk, input [1:0] s, output y);
  logic [3:0] in_case, after_case;
  logic nowhere;
  assign y = in_case ^ after_case ^ nowhere;
  always_ff @(posedge clk)
    case (s)
      0: in_case <= 1;
`ifdef X
      1: in_case <= 2;
`endif
      default: in_case <= 0;
    endcase
  always_ff @(posedge clk) after_case <= in_case;
endmodule
