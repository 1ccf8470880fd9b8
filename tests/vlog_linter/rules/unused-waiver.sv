=== which line a waiver covers
--- with legacy-genvar-declaration
genvar a; // tarvex: waive legacy-genvar-declaration
genvar «b»;
  /* verilog_lint: waive legacy-genvar-declaration */
genvar c, d;
genvar «e»;
genvar f; /* why */ //tarvex:waive legacy-genvar-declaration
// verilog_lint: waive legacy-genvar-declaration
genvar g; // tarvex: waive legacy-genvar-declaration
=== after a byte order mark
--- with legacy-genvar-declaration
﻿// tarvex: waive legacy-genvar-declaration
genvar a;
=== ranges close innermost first, or else run to the end
--- with legacy-genvar-declaration
// tarvex: waive-start legacy-genvar-declaration
«// tarvex: waive-start legacy-genvar-declaration»
// tarvex: waive-stop legacy-genvar-declaration
genvar a;
genvar b; // tarvex: waive-stop legacy-genvar-declaration
genvar «c»;
// tarvex: waive-start legacy-genvar-declaration
genvar d;
=== faulty waivers
--- with no-tabs
«// tarvex: waive no-tabs»
//! unused waiver for `no-tabs`
«// tarvex: waive»
//! malformed waiver: expected `// tarvex: waive <rule-name>`
wire w; /* why */ «/* verilog_lint: waive-start no-tabs because */» // and more
//! malformed waiver: expected `// tarvex: waive <rule-name>`
«// tarvex: waive-stop no-tabs»
//! `waive-stop no-tabs` has no matching `waive-start`
«// tarvex: waive no-such»
//! waiver names unknown rule `no-such`
«// tarvex: waive unused-waiver»
//! unused waiver for `unused-waiver`
=== what is no waiver, or had no chance
--- with no-tabs
// tarvex: off
// tarvex waive no-tabs
// Tarvex: waive no-tabs
// tarvex: waiver no-tabs
// verilog_lint: waive no-such
// tarvex: waive line-length
// tarvex: waive unused-waiver
// tarvex: waive no-tabs
