// Sends one frame per byte: a start bit, the data from bit 0 up, even parity and a stop bit.
module uart_tx
  import uart_pkg::*;
#(
  parameter int ClocksPerBit = 4
)(
  input  logic clk,
  input  logic rst_n,
  input  logic valid,
  output logic ready,
  input  logic [DataBits-1:0] data,
  output logic tx
);
  typedef enum logic {Idle, Sending} state_e;

  state_e state;
  logic [FrameBits-1:0] frame;   
  int unsigned clocks_left, bits_left;

  assign ready = state==Idle;
  assign tx = state==Idle ? 1'b1 : frame[0];

  always_ff @(posedge clk or negedge rst_n) begin
    if (!rst_n) state <= Idle;
    else case (state)
      Idle: if (valid) begin
        state<=Sending;
        frame<={1'b1,even_parity(data),data,1'b0};
        clocks_left<=ClocksPerBit-1;
        bits_left<=FrameBits-1;
      end
      default:
        if (clocks_left!=0) clocks_left<=clocks_left-1;
        else if (bits_left==0) state<=Idle;
        else begin
	  frame<=frame>>1;
	  clocks_left<=ClocksPerBit-1;
	  bits_left<=bits_left-1;
        end
    endcase
  end
endmodule
