=== a fork, or something of another file
module m;
  initial begin
    fork : f join_none
    «disable f;»
//! `disable f` names no sequential block or task; write `disable fork` to stop forked processes
    «disable elsewhere;»
  end
endmodule
=== whatever the file declares, and paths
module m;
  task t; endtask
  initial begin : blk
    disable blk;
    disable t;
    disable fork;
    disable outer;
    disable u.blk;
  end
endmodule
module n;
  initial outer : begin end
endmodule
