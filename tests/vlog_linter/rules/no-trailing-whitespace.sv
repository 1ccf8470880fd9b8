=== after code, comments and nothing
wire w;«··»
//! trailing whitespace
«→·»
// a comment«·»
localparam string S = "a";«·»∎
--- fixed
wire w;

// a comment
localparam string S = "a";∎
=== a text that does not lex is not fixed
--- broken
/* never closed«·»
=== before a carriage return, and in a string
wire w;··␍
`INFO("a\
··
")
