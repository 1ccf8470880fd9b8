`timescale 1ns / 1ps

package declarations;
  timeunit 1ns / 1ps;
  import a::*, b::c;
  export a::*;
  import "DPI-C" context c_step = function int step(input int);
  export "DPI-C" c_tick = task tick;

  parameter int Width = 8, Depth = 4;
  localparam type word_t = logic [Width-1:0];
  typedef class driver;
  typedef logic signed [3:0][7:0] bytes_t [4];
  typedef enum logic [1:0] {IDLE, BUSY = 2, R[4]} state_t;
  typedef enum {
    THE_FIRST_OF_THE_LONG_NAMES,
    THE_SECOND_OF_THE_LONG_NAMES,
    THE_THIRD_OF_THE_LONG_NAMES
  } long_t;
  typedef struct packed signed {
    logic valid, ready;
    union packed {
      logic [7:0] raw;
      state_t [3:0] states;
    } data;
  } packet_t;
  const static int table_of_sizes [string] = '{"a": 1};
  int queue [$], any [*], dynamic [];
  virtual interface bus_if #(8) vif;
  logic the_first_of_the_long_names,
    the_second_of_the_long_names,
    the_third_of_the_very_long_names = 1;
  let max(a, b = 0) = a > b ? a : b;

  function automatic logic [7:0] next_crc(
    input logic [7:0] crc,
    const ref byte data [],
    input int count = 1
  );
    return crc;
  endfunction : next_crc

  task wait_for;
    input [3:0] cycles;
    repeat (cycles) @(posedge clk);
  endtask
endpackage : declarations
