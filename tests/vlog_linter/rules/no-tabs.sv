=== one finding for a line, one fix for all its tabs
«→→»wire w;→// a→b
//! tab character; indent with spaces
localparam string S = "a→b";«→»// c
--- fixed
    wire w;  // a  b
localparam string S = "a→b";  // c
=== a text that does not lex is not fixed
--- broken
«→»wire w; /* never closed
=== strings, wherever they stand
localparam string S = "a→b";
`define M $display("a\"→b", `"c `\`"d→e`\`"`")
`INFO("a→b")
(* note = "a→b" *) wire w;
