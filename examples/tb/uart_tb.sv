// Sends a message faster than the line can carry it, and reads it back from the line.
module uart_tb;
  import uart_pkg::*;

  localparam int ClocksPerBit=3;
  localparam int Length=12;
  localparam logic [8*Length-1:0] Message="hello, world";

  logic clk=0, rst_n=0, tx;
  int errors=0;
  stream_if bus();

  uart #(.ClocksPerBit(ClocksPerBit)) dut(.clk,.rst_n,.valid(bus.valid),.ready(bus.ready),.data(bus.data),.tx);

  initial forever#5 clk=~clk;

  function automatic logic [7:0] letter(input int index); return Message[8*(Length-1-index)+:8]; endfunction

  initial begin : send
    bus.valid=0;
    repeat(2) @(negedge clk);
    rst_n=1;
    for(int i=0;i<Length;i++) begin
      while(!bus.ready) @(negedge clk);
      bus.valid=1; bus.data=letter(i);
      @(negedge clk) bus.valid=0;
    end
  end

  initial begin : receive
    logic [FrameBits-1:0] frame;
    for (int i=0; i<Length; i++) begin
      @(negedge tx);
      for (int position=0; position<FrameBits; position++) begin
        repeat (position==0 ? 1 : ClocksPerBit) @(negedge clk);
        frame[position]=tx;
      end
      $display("%5t: received \"%c\"  (frame %b)",$time,frame[DataBits:1],frame);
      if(frame!=={1'b1,even_parity(letter(i)),letter(i),1'b0})errors++;
    end
    if (errors==0) $display("PASS"); else $display("FAIL: %0d bad frames",errors);
    $finish;
  end

  initial begin #100000 $display("FAIL: timeout"); $finish; end
endmodule
