=== statements whose whole body is a `;`
module m;
  initial begin
    if (en)«;» q <= d;
//! `;` is the whole body of this `if`; write `begin end` if that is meant
    if (a) x = 1; else«;»
//! `;` is the whole body of this `else`; write `begin end` if that is meant
    for (int i = 0; i < 4; i++)«;»
//! `;` is the whole body of this `for`; write `begin end` if that is meant
    foreach (v[i]) «;»
    while (busy)«;»
    repeat (3)«;»
//! `;` is the whole body of this `repeat`; write `begin end` if that is meant
    forever «;»
  end
  always @(posedge clk)«;»
//! `;` is the whole body of this `always`; write `begin end` if that is meant
  always_ff @(posedge clk) «;»
//! `;` is the whole body of this `always_ff`; write `begin end` if that is meant
endmodule
=== generate constructs whose whole block is a `;`
module m;
  if (A) x u(); else if (B)«;»
//! `;` is the whole body of this `if`; write `begin end` if that is meant
  if (A) x u(); else«;»
//! `;` is the whole body of this `else`; write `begin end` if that is meant
  for (genvar i = 0; i < 2; i++)«;»
//! `;` is the whole body of this `for`; write `begin end` if that is meant
endmodule
=== a `;` that is meant, or not a body
module m;
  initial begin
    if (a); else x = 1;
    repeat (3) @(posedge clk);
    @(ev);
    #5;
    wait (c);
    assert (c);
    do ; while (c);
    case (s) 0: ; default: x = 1; endcase
    if (a) begin end
  end
  if (A); else x u();
  if (A) begin end
  case (A) 0: ; endcase
  always @(posedge clk) q <= d;
endmodule
