// A byte moves at each rising clock edge where `valid` and `ready` are both high.
interface stream_if;
  logic valid; logic ready;
  logic[7:0] data;
endinterface
