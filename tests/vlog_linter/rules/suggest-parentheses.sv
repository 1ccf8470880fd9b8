=== in headers, items and statements, and nested
module m #(P = a ? «b ? c : d» : e);
//! conditional in the true-clause of another conditional; parenthesize it
  assign y = f(a ? «b ? «c ? d : e» : f» : g);
  initial if (x) y = a ? «b ? c : \d» : e;
endmodule
--- fixed
module m #(P = a ? (b ? c : d) : e);
  assign y = f(a ? (b ? (c ? d : e) : f) : g);
  initial if (x) y = a ? (b ? c : \d ) : e;
endmodule
=== in parentheses, or in the false clause
assign y = a ? (b ? c : d) : e ? f : g;
