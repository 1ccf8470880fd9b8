=== in a plain string of a definition
`define A(x) "a«``»x\"«``»" ``x "\«``»"
//! token concatenation inside a plain string literal is not evaluated; write the string as `"...`"
=== everywhere else
`define A(x) `"a``x`" a``x "\\" ``x
`define B(x) `"never closed "a``x"
localparam string S = "a``b";
