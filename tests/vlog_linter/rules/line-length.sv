=== characters are counted, and the carriage return of a line end is not
--- option length = 40
// 4567890123456789012345678901234567890
// äöü7890123456789012345678901234567890
// äöü7890123456789012345678901234567890«ä2»
//! line is 42 characters; the limit is 40
// 4567890123456789012345678901234567890␍
// 4567890123456789012345678901234567890«1»␍
//! line is 41 characters; the limit is 40
wire a_name_that_is_rather_long, and_ano«ther;»
/* a comment that spans lines
   and is too long in the middle of them«, alas»
*/
localparam string S =
  "a string that fills the whole line up« to here"; // note»
=== the formatter's width
wire a123456789, b123456789, c123456789, d123456789, e123456789, f123456789, g123456789, h123456789;
wire a123456789, b123456789, c123456789, d123456789, e123456789, f123456789, g123456789, h1234567890«;»
//! line is 101 characters; the limit is 100
=== one token cannot be broken
--- option length = 40
`include "a/path/that/goes/on/and/on/for/ever.svh"
localparam string S =
  "a string that fills the whole line up to here";
