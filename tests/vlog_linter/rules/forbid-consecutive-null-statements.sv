=== each further one
module m;
  initial begin
    x = 1;«;»«;»
//! consecutive null statement; remove the `;`
    y = 1; /* why */ «;»
  end
endmodule
--- fixed
module m;
  initial begin
    x = 1;
    y = 1; /* why */·
  end
endmodule
=== a first null statement
module m;
  initial begin ;
    begin end;
    if (c);
    for (;;);
  end
endmodule
