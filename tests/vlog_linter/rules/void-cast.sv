=== calls whose result must be checked, and what is no call
module m;
  initial begin
    «void'(req.randomize() with { len < 4; })»;
//! result of `randomize` must be checked; do not cast it to `void`
    «void'(std::randomize(x))»;
    «void'((uvm_hdl_read(path, value)))»;
//! result of `uvm_hdl_read` must be checked; do not cast it to `void`
    «void'(randomize)»;
    «void'(a + b)»;
//! `void'` cast of something that is not a call
    «void'(8'hFF)»;
    «void'(q[0])»;
    «void'({a, b})»;
  end
endmodule
=== calls whose result may go, and other casts
module m;
  initial begin
    void'(q.pop_front());
    void'(q.pop_front);
    void'($fscanf(fd, "%d", x));
    void'(pkg::f());
    void'(`CALL);
    y = int'(a + b);
    y = type_t'(a);
  end
endmodule
=== a list of the user's
--- option forbidden_calls = ["pop_front"]
module m;
  initial begin
    «void'(q.pop_front())»;
//! result of `pop_front` must be checked; do not cast it to `void`
    void'(req.randomize());
  end
endmodule
=== an empty list still reports what is no call
--- option forbidden_calls = []
module m;
  initial begin
    void'(req.randomize());
    «void'(a & b)»;
//! `void'` cast of something that is not a call
  end
endmodule
