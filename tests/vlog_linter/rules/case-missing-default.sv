=== every keyword and qualifier, in every kind of body
module m;
  always @* «case (f(s) /* ) */ )» 0: y = 1; endcase
//! `case` statement has no `default` branch
  function f();
    «unique casez (s)» 0: y = 1; endcase
//! `casez` statement has no `default` branch
  endfunction
  initial «case (s)» inside [0:3]: y = 1; endcase
  «case (W)» 1: assign y = a; endcase
//! generate `case` has no `default` branch
endmodule
=== a file of statements
x = 1;
«casex (s)» 0: y = 1; endcase
=== an empty default is one, and a randcase needs none
module m;
  always @* case (s) default: ; 0: y = 1; endcase
  initial randcase 1: y = 1; endcase
  case (W) default: assign y = a; endcase
endmodule
