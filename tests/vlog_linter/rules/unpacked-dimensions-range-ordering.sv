=== downwards
logic a «[7:0]», b «[N-1:0]», c [2]«[1_0:9]»;
//! unpacked dimension counts downwards; write it as `[0:N-1]`
=== upwards, packed or not comparable
logic [7:0] a [0:7], b [3:3], c [N:1], d [8], e [0:N-1], q [$:0];
