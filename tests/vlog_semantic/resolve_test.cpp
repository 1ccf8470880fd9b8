// What each name of a small source means. Every source here must also give a sound model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/vlog_semantic/cases.hpp"

namespace {

using cases::Occurrence;

struct Case {
  std::string_view title;
  std::string_view source;
  std::vector<Occurrence> expected;
};

const Case Cases[] = {
    {"a unit's names, its ports completed by body declarations",
     R"(module top (clk, q);
  input clk;
  output q; reg q;
  wire [3:0] w = q;
  assign y = w;
endmodule : top)",
     {{"clk", 1, "declared port"},
      {"clk", 2, "Local port [Declaration]"},
      {"q", 2, "Local port [Declaration]"},
      {"q", 3, "Local port [Declaration]"},
      {"q", 4, "Local port"},
      {"y", 1, "Unresolved"},
      {"top", 2, "Local module [EndLabel]"}}},
    {"the worked example: imports, generate loops, instances, classes and an out-of-body method",
     R"(module top (clk, q);
  import cfg_pkg::*;
  input clk;
  output q; reg q;
  req_t r;
  for (genvar i = 0; i < N; i++) begin : g
    sub u (.clk, .d(r.addr[i]));
  end : g
  class c extends base_c;
    extern function void f(int a);
  endclass
  function void c::f(int a); q = g[0].u.busy + a + m_id; endfunction
endmodule)",
     {{"cfg_pkg", 1, "External cfg_pkg [Definition]"},
      {"sub", 1, "External sub [Definition]"},
      {"req_t", 1, "External cfg_pkg::*,req_t"},
      {"base_c", 1, "External cfg_pkg::*,base_c"},
      {"N", 1, "External cfg_pkg::*"},
      {"clk", 3, "External sub [Formal]"},
      {"d", 1, "External sub [Formal]"},
      {"addr", 1, "External cfg_pkg::req_t::addr,req_t::addr [Member]"},
      {"g", 2, "Local block [EndLabel]"},
      {"c", 2, "Local class"},
      {"f", 2, "Local function [Declaration]"},
      {"a", 2, "Local tfarg [Declaration]"},
      {"q", 4, "Local port"},
      {"g", 3, "Local block"},
      {"u", 2, "Local instance [Member]"},
      {"a", 3, "Local tfarg"},
      {"busy", 1, "External sub::busy hierarchical [Member]"},
      {"m_id", 1, "Inherited base_c: cfg_pkg::*"}}},
    {"imports from the file and from outside it",
     R"(package p;
  typedef struct packed { logic f; } t;
  localparam int K = 1;
endpackage
module m;
  import p::*;
  import q::x;
  import r::*;
  t s;
  assign s.f = K ^ x ^ p::K ^ z;
endmodule)",
     {{"p", 2, "Local package [Definition]"},
      {"q", 1, "External q [Definition]"},
      {"x", 1, "External q::x,x [ImportItem]"},
      {"t", 2, "Local typedef"},
      {"f", 2, "Local structmember [Member]"},
      {"K", 2, "Local localparam"},
      {"x", 2, "External q::x,r::*"},
      {"p", 3, "Local package"},
      {"K", 3, "Local localparam [Member]"},
      {"z", 1, "External r::*"}}},
    {"an import by name hides what lies further out; a wildcard does not",
     R"(module m;
  wire a, b;
  initial begin
    import q::a;
    import w::*;
    c = a + b;
  end
endmodule)",
     {{"a", 3, "External q::a,w::*"}, {"b", 2, "Local net"}, {"c", 1, "External w::*"}}},
    {"a type from outside, and the members of a value of that type",
     R"(module m;
  import p::*;
  t v;
  assign v.x.y = 0;
endmodule)",
     {{"t", 1, "External p::*,t"},
      {"x", 1, "External p::t::x,t::x [Member]"},
      {"y", 1, "External p::t::x::y,t::x::y [Member]"}}},
    {"instances, their ports and hierarchical paths",
     R"(module m(input logic a, output logic y);
  task tk; endtask
endmodule
module top;
  m u(.a(1'b0), .y());
  initial u.tk();
  wire w = u.y;
  wire z = top.u.y;
  wire o = other.sig;
  n v(.n(w), .p1(w));
  wire q = $root.chip.sig;
endmodule)",
     {{"m", 2, "Local module [Definition]"},
      {"a", 2, "Local port [Formal]"},
      {"y", 2, "Local port [Formal]"},
      {"tk", 2, "Local task [Member]"},
      {"y", 3, "Local port [Member]"},
      {"top", 2, "Local module"},
      {"u", 4, "Local instance [Member]"},
      {"other", 1, "External other hierarchical"},
      {"sig", 1, "External other::sig hierarchical [Member]"},
      {"n", 2, "External n::n [Formal]"},
      {"p1", 1, "External n [Formal]"},
      {"chip", 1, "External chip hierarchical [Definition]"},
      {"sig", 2, "External chip::sig hierarchical [Member]"}}},
    {"interface ports and virtual interfaces reach their members as hierarchical paths",
     R"(module m(bus_if.master bi, bus_if bj);
  virtual bus_if vif;
  assign bi.req = bj.ack;
  initial vif.cb.s = 1;
endmodule)",
     {{"bus_if", 1, "External bus_if [Definition]"},
      {"master", 1, "External bus_if::master hierarchical [Member]"},
      {"bus_if", 2, "External bus_if"},
      {"bus_if", 3, "External bus_if [Definition]"},
      {"req", 1, "External bus_if::req hierarchical [Member]"},
      {"ack", 1, "External bus_if::ack [Member]"},
      {"s", 1, "External bus_if::cb::s hierarchical [Member]"}}},
    {"classes, their bases in the file and outside it",
     R"(package p;
  class c; int v; endclass
endpackage
class d extends p::c;
  function void g(); v = 1; this.v = 2; h = 1; endfunction
endclass
class e extends outer;
  function void g(); this.k = 1; k = 2; super.k = 3; endfunction
endclass)",
     {{"c", 2, "Local class [Member]"},
      {"v", 2, "Local var"},
      {"v", 3, "Local var [Member]"},
      {"h", 1, "Inherited p::c"},
      {"outer", 1, "External outer"},
      {"k", 1, "Inherited outer [Member]"},
      {"k", 2, "Inherited outer"},
      {"k", 3, "Inherited outer [Member]"}}},
    {"a name is looked up with what its place wants",
     R"(module fifo; endmodule
module m;
  fifo fifo ();
  covergroup cg; addr : coverpoint addr; endgroup
  logic addr;
endmodule)",
     {{"fifo", 2, "Local module [Definition]"}, {"fifo", 3, "declared instance"}, {"addr", 2, "Local var"}}},
    {"named arguments, generate arms of one label, and calls of array methods",
     R"(module m;
  function int f(int a, int b); return a + b; endfunction
  int r = f(.b(2), .a(1));
  int q[$];
  initial r = q.size();
  generate if (1) begin : g wire w; end else begin : g wire w; end endgenerate
  assign g.w = 1;
  int s = ext(.x(1));
endmodule)",
     {{"b", 3, "Local tfarg [Formal]"},
      {"size", 1, "none"},
      {"g", 2, "Local block [Declaration]"},
      {"g", 3, "Local block"},
      {"w", 3, "Local net [Member]"},
      {"ext", 1, "Unresolved"},
      {"x", 1, "none"}}},
    {"bind reads its connections in the target",
     R"(module m2; wire q; endmodule
bind m2 chk c1(.a(q));
bind other chk c2(.a(r));)",
     {{"m2", 2, "Local module"},
      {"chk", 1, "External chk [Definition]"},
      {"a", 1, "External chk [Formal]"},
      {"q", 2, "Local net"},
      {"other", 1, "External other hierarchical"},
      {"r", 1, "External other::r hierarchical"}}},
    {"assignment pattern keys",
     R"(module m;
  typedef struct packed { logic addr; logic b; } s_t;
  s_t x;
  logic addr;
  assign x = '{addr: addr, b: 0};
  assign y = w_t'{data: 1, default: '0};
endmodule)",
     {{"addr", 3, "Local structmember [Key]"}, {"addr", 4, "Local var"}, {"data", 1, "External w_t::data [Key]"}}},
    {"an include in a unit silences what it may declare; a misspelt name elsewhere is accused",
     R"(`include "defs.svh"
module m;
  `include "more.svh"
  assign a = b;
endmodule
module n;
  assign c = d;
endmodule)",
     {{"b", 1, "Open"}, {"d", 1, "Unresolved"}}},
    {"names that the file may declare unseen are open, not accused",
     R"(module m;
  specify (a => b) = 1; endspecify
  wire w = a;
  wire \esc ;
  wire v = esc;
  typedef enum {R[4]} r_t;
  wire r = R2;
  initial sample();
  wire s = sample;
endmodule)",
     {{"a", 2, "Open"}, {"esc", 1, "Open"}, {"R2", 1, "Open"}, {"sample", 1, "Open"}, {"sample", 2, "Unresolved"}}},
    {"the block of `randomize() with` reads names of the randomised object first",
     R"(class c;
  rand int k;
  int lim;
  function void f(c2 obj, ext_t e);
    void'(randomize() with { k < lim; });
    void'(obj.randomize() with { k < lim; zz > 0; });
    void'(e.randomize() with { kk < lim; });
  endfunction
endclass
class c2; rand int k; endclass
typedef class fwd;
class fwd; endclass)",
     {{"randomize", 1, "Open"},
      {"k", 2, "Local var"},
      {"k", 3, "Local var [Member]"},
      {"lim", 3, "Local var"},
      {"zz", 1, "Unresolved"},
      {"kk", 1, "External ext_t::kk"},
      {"fwd", 1, "Local class [Declaration]"}}},
    {"the head of a path: an imported object, an inherited one, or the top of a hierarchical path",
     R"(module m;
  import q::a;
  import r::*;
  initial a.b = 1;
  initial c.d = 1;
endmodule
class k extends base;
  import r::*;
  function void f(); cfg.w = 1; endfunction
endclass)",
     {{"a", 2, "External q::a"},
      {"b", 1, "External q::a::b [Member]"},
      {"c", 1, "External r::*,c hierarchical"},
      {"d", 1, "External r::c::d,c::d hierarchical [Member]"},
      {"cfg", 1, "External r::*,base::cfg,cfg hierarchical"},
      {"w", 1, "External r::cfg::w,base::cfg::w,cfg::w hierarchical [Member]"}}},
    {"a type whose body holds conditional directives: every branch is bound, so its name and members are declared",
     R"(package p;
  typedef struct packed {
    logic a;
`ifdef W
    logic [1:0] way;
`else
    logic way;
`endif
  } br_t;
  typedef union packed {
`ifdef W
    logic [1:0] word;
`endif
    logic [1:0] half;
  } pair_t;
  typedef enum logic [1:0] {
    IDLE,
`ifdef W
    WAIT,
`endif
    DONE
  } state_t;
endpackage
module m;
  p::br_t b;
  p::pair_t u;
  assign b.way = u.word;
  p::state_t s = p::WAIT;
endmodule)",
     {{"br_t", 1, "declared typedef"},
      {"way", 1, "declared structmember"},
      {"way", 2, "Local structmember [Declaration]"},
      {"pair_t", 1, "declared typedef"},
      {"word", 1, "declared structmember"},
      {"half", 1, "declared structmember"},
      {"state_t", 1, "declared typedef"},
      {"WAIT", 1, "declared enumvariant"},
      {"br_t", 2, "Local typedef [Member]"},
      {"way", 3, "Local structmember [Member]"},
      {"word", 2, "Local structmember [Member]"}}},
};

class Resolution : public testing::TestWithParam<Case> {};

TEST_P(Resolution, NamesMeanWhatTheLanguageSays) {
  const Case& test = GetParam();
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(test.source);
  for (const Occurrence& occurrence : test.expected) {
    EXPECT_EQ(cases::meaning(analysis, occurrence.word, occurrence.nth), occurrence.meaning)
        << "`" << occurrence.word << "` #" << occurrence.nth;
  }
}

TEST_P(Resolution, TheModelIsSound) { EXPECT_THAT(inspect_semantics::faults(GetParam().source), testing::IsEmpty()); }

INSTANTIATE_TEST_SUITE_P(Cases, Resolution, testing::ValuesIn(Cases));

}  // namespace

namespace {

// An undeclared name that its unit uses as a net elsewhere may be an implicit net; the name stays accused. A select
// declares nothing.
TEST(ImplicitNet, IsMarkedWhereTheUnitCouldHaveMadeOne) {
  const std::string_view text = R"(module m;
  sub u(.a(n1));
  assign {n2, x} = 0;
  and g(n3, a, b);
  sub v(.a(n5[0]));
  assign y = n1 & n2 & n3 & n4 & n5;
endmodule
module k; assign q = n1; endmodule)";
  const inspect_semantics::Analysis analysis = inspect_semantics::analyze(text);
  std::vector<std::string> marked;
  for (const vlog_semantic::Reference& reference : analysis.model.references) {
    EXPECT_TRUE(reference.resolution.is_unresolved() || reference.name == "sub" || reference.name == "a");
    if (reference.implicit_net) marked.push_back(std::string(reference.name));
  }
  EXPECT_THAT(marked, testing::ElementsAre("n1", "n2", "x", "n3", "a", "b", "y", "n1", "n2", "n3", "q"));
}

}  // namespace
