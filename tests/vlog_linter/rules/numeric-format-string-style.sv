=== specifiers without their prefix, or after another radix's
module m;
  initial begin
    $display("a=«%0h»", a);
//! `%0h` has no radix prefix; write `0x` or `'h` before it
    $display("0x«%d»", a);
//! `%d` prints decimal but follows the prefix `0x`
    $fwriteh(fd, "«%b» and 8'H«%o»", a, b);
//! `%b` has no radix prefix; write `0b` or `'b` before it
//! `%o` prints octal but follows the prefix `'H`
    s = $sformatf("'sb«%-8X»%%«%x»", a, b);
//! `%-8X` prints hexadecimal but follows the prefix `'sb`
    `uvm_info("ID", $sformatf("%h", a), UVM_LOW)
    $error("0b«%h»", a);
  end
endmodule
=== prefixes that match, decimals, other specifiers and input formats
module m;
  initial begin
    $display("0x%h 4'b%b %0d 100%%", a, b, c);
    $display("0X%04h_%04h, 'sh%h%h, 'D%d", a, b, c, d, e);
    $display("%s %t %m %c %e %0.3f %% \%h", s, t, c, e, f);
    $write("0o%o", a);
    $display(fmt, a);
    $sscanf(s, "%h", a);
    $fscanf(fd, "%b", a);
    if ($value$plusargs("N=%h", n)) $info;
    $myprint("%h", a);
  end
endmodule
