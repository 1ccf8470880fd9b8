// A licence, which is not the module's own comment.

// The module's own comment.
module comments (
  // inputs
  input a, // first
  input /* wide */ [7:0] b,
  `ifdef WITH_C
  input c,
  `endif
  output y // last
  // nothing more
);
  typedef enum {
    A,
    `ifdef X
    B
    `else
    C
    `endif
  } e;
  typedef struct packed {
    logic a; // low
    `ifdef W
    // wide
    logic [1:0] way;
    `else
    logic way;
    `endif
  } br_t;
  logic p, // one
    q; /* two */

  // A banner.

  assign y = a + // why
    b + /* and */ c;
  leaf u (
    .a(a),
    .b(/* open */)
    // .c(c)
  );
  leaf none (
    /* none */
  );
  modport m (
    input a, // first
      b
    // last
  );

  if (A) begin // head
  end // tail
  // before else
  else // between
  if (B) begin
  end

  always_comb
    case (state) // synthesis full_case
      IDLE: begin // wait for start
        // nothing to do yet
      end
      BUSY: // one line
        x = 1;
      // no default
    endcase

  initial begin
    if (a) begin
      x = 1;
    end // a trailing comment ends the line
    // a comment before else stays on its own
    else begin
      x = 2;
    end
    if (
      // why
      a
    )
      x = 3;
    assert (x)
      // otherwise
      else $error;

    // the end of the block
  end
endmodule // comments

// A comma that a macro use leaves to the next parameter takes its comments along.
module leading_commas #(
  parameter int A = 1
  `DECLARE(A)
  // defaults
  ,
  localparam int B = 2
) ();
endmodule

// The end of the file.
