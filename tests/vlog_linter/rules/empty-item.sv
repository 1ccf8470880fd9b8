=== its line goes when nothing else is on it
module m;
  «;»·
//! unnecessary `;`; a null item does nothing
  wire w; «;»
  «;» // stray
  «;»«;»␍
  generate endgenerate «;»
endmodule«;»∎
--- fixed
module m;
  wire w;
 // stray
  generate endgenerate
endmodule∎
=== words stay apart
module a; endmodule«;»module b; endmodule : \b  «;»module c; endmodule
--- fixed
module a; endmodule module b; endmodule : \b module c; endmodule
=== no fix behind a directive
module m;
`include "decl.svh"
  «;»
endmodule
=== the body of a generate construct, and a null statement
module m;
  if (A) ; else ;
  for (genvar i = 0; i < 2; i++) ;
  case (A) default: ; endcase
  initial begin ; end
endmodule
