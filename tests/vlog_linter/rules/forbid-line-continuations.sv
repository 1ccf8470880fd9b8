=== each continuation, with either line ending
localparam string S = "a«\»
//! string literal is broken with a `\` line continuation; write `{"...", "..."}` instead
  b\\«\»␍
  c";
=== an escaped backslash, and a macro's lines
localparam string S = "a\\n";
`define M "a" \
  "b"
