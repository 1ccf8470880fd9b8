generate
  if (A) begin : a wire x; end : a // a
  // b
  else /* c */ if (B) wire y;
  else begin end
endgenerate
//= GenerateRegion(GenIf(A GenBlock(has_begin a DataDecl(wire Declarator(x)) a) else_trailing=// a before_else=// b
//= before_else_if=/* c */ GenIf(B GenBlock(DataDecl(wire Declarator(y))) GenBlock(has_begin))))

for (genvar i = 0; i < N; i++) begin : g end
for (j = 0; j < N; j = j + 1) ;
//= GenFor(genvar SimpleAssign(i = 0) Binary(i < N) Postfix(i ++) GenBlock(has_begin g)) GenFor(SimpleAssign(j = 0)
//= Binary(j < N) SimpleAssign(j = Binary(j + 1)) GenBlock(Empty))

case (M) 0, 1: wire a; default begin end // a
endcase
//= GenCase(M [GenCaseItem([0 1] GenBlock(DataDecl(wire Declarator(a)))) GenCaseItem(trailing_comment=// a
//= GenBlock(has_begin))])

if (A) wire a;
`undef X
else wire b;
//= GenIf(A GenBlock(DataDecl(wire Declarator(a))) ListDirective(<<`undef X>> index=0) GenBlock(DataDecl(wire
//= Declarator(b))))

if (A) wire a;
`ifdef B
else wire b;
`endif
//= Verbatim(<<if (A) wire a;\n`ifdef B\nelse wire b;\n`endif>>)

module m; if (A) wire = 1; else begin wire b; endmodule
//= ModuleDecl(module m GenIf(A GenBlock(ErrorText(<<wire = 1;>>)) GenBlock(has_begin DataDecl(wire Declarator(b)))))
//! 1:23: expected identifier (found "=")
//! 1:47: expected `end` (found "endmodule")
