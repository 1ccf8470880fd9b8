=== a mismatch
--- path foo-pkg.sv
package «foo_pkg»; endpackage
//! package `foo_pkg` does not match file name `foo-pkg.sv`
module m; endmodule
=== a dash for the underscore
--- path foo-pkg.sv
--- option allow-dash-for-underscore = true
package foo_pkg; endpackage
=== the file may add `_pkg`
--- path rtl/foo_pkg.sv
package foo; endpackage
=== two packages
--- path bar.sv
package a; endpackage
package b; endpackage
=== a file with a syntax error
--- path bar.sv
--- broken
package a; int = ; endpackage
=== a name that a macro supplies
--- path bar.sv
package `NAME; endpackage
