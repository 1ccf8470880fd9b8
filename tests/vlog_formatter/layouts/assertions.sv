module assertions;
  default disable iff (!rst_n);

  sequence s_burst;
    ##1 a[*2:4] ##[1:$] b[->1] ##(N+1) c[+] ##[*] first_match(d ##1 e);
  endsequence

  property p_burst(int n);
    int v;
    @(posedge clk) disable iff (rst) (start, v = data) |=> busy[*1:n] ##1 out == v;
  endproperty : p_burst

  property p_forms;
    if (a) not b else if (c) s_eventually [1:$] d else accept_on (e) f #-# g;
  endproperty

  property p_modes;
    case (mode)
      0, 1: a until b;
      default: a and b;
    endcase
  endproperty

  cover sequence (a ##1 b) hits++;
  a_ack: assert property (@(posedge clk) disable iff (!rst_n) req |-> ##[1:3] ack)
    else $error("no ack within three cycles");
  a_hold: assert property (
    @(posedge clk) disable iff (!rst_n)
    request_valid && !request_ready |=> $stable(request_payload) && $stable(request_id)
  ) else $error("payload changed");
  a_stable: assert property (@(posedge clk) valid && !ready |=> $stable(payload))
    else $fatal(
      1,
      $sformatf(
        "the payload of request %0d changed while it waited for its grant, at %t",
        request_id,
        $time
      )
    );
  assume property (
    the_first_step_of_the_handshake
      ##1 the_second_step_of_the_handshake
      ##2 the_third_step_of_the_handshake
  );

  initial begin
    assert (count <= DEPTH) else $error("overflow");
    assert (a) passed++;
    else failed++;
    assume (b) else begin
      $fatal;
    end
    cover (c);
    expect (@(posedge clk) a ##1 b);
  end
endmodule
