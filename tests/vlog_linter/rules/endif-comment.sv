=== a bare `endif`, and comments that name no condition
`ifdef SIM
  initial $display("sim");
«`endif»
//! `endif` has no comment naming its condition `SIM`
`ifndef SYNTHESIS
`ifdef USE_RAM
`elsif USE_FLOPS
«`endif»··
//! `endif` has no comment naming its condition `USE_RAM`
«`endif» // done
//! `endif` has no comment naming its condition `SYNTHESIS`
`ifdef FOO_BAR
«`endif» // FOO
`ifdef $x
«`endif»∎
--- fixed
`ifdef SIM
  initial $display("sim");
`endif // SIM
`ifndef SYNTHESIS
`ifdef USE_RAM
`elsif USE_FLOPS
`endif // USE_RAM··
`endif // done
`ifdef FOO_BAR
`endif // FOO
`ifdef $x
`endif // $x∎
=== no fix for a name that a tool may take for its own
`ifdef verilator
«`endif»
`ifdef Q
«`endif»
--- fixed
`ifdef verilator
`endif
`ifdef Q
`endif // Q
=== comments that name a condition, one-line conditionals and nameless ones
`ifdef SIM
`endif  // SIM
`ifndef A
`elsif B
`else
`endif /* !B */
`ifdef C
`define X 1
`endif // ifdef C
`ifdef D `define Y `endif
`ifdef
`endif
=== directives that do not pair up
`ifdef SIM
`endif
`endif
