=== a last line without its line feed
module m;
endmodule«»∎
//! file does not end with a newline
--- fixed
module m;
endmodule
=== the line break that the file uses
module m;␍
endmodule«»∎
--- fixed
module m;␍
endmodule␍
=== no fix after a backslash
`define M(a) a \··«»∎
=== a carriage return at the end
module m;␍
endmodule␍«»∎
--- fixed
module m;␍
endmodule␍
=== ends with a line feed, and an empty file
module m;
endmodule

=== an empty file
∎
