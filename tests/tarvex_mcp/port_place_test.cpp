// Where a new port or connection goes after a named one, how it lines up, and the check of a placed edit against
// the engine's.
#include "tarvex_mcp/tools/port_place.hpp"

#include <gmock/gmock.h>

#include "tarvex_mcp/tools/port_slot.hpp"
#include "tarvex_mcp/tools/port_verify.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace tarvex_mcp::tools::place {
namespace {

namespace ast = vlog_parser::ast;
using testing::HasSubstr;

// A text with its parse, its tokens and the module `m`'s port list.
struct Header {
  std::string text;
  vlog_parser::TokenList tokens;
  vlog_parser::TolerantParse parse;
  const ast::ModuleDecl* module;

  explicit Header(std::string source)
      : text(std::move(source)),
        tokens(*vlog_parser::tokenize(text)),
        parse(vlog_parser::parse_source_tolerant(text)),
        module(vlog_refactor::ports::find::find_module(parse.file.items, "m")->declaration) {}

  const ast::AnsiPort& port(std::string_view name) const {
    for (const ast::AnsiPort& port : ast::parsed(module->ports.ansi)) {
      if (port.name.text == name) return port;
    }
    throw std::runtime_error("no such port");
  }
  const ast::Connection& connection(std::string_view name) const {
    for (const ast::Instance* instance : collect_instances(module->items, "sub")) {
      for (const ast::Connection& connection : ast::parsed(instance->connections)) {
        if (connection.name.text == name) return connection;
      }
    }
    throw std::runtime_error("no such connection");
  }

  // The text with the element written after the port, aligned when the slot allows.
  std::string with(std::string_view after, std::string_view declaration) const {
    const ast::AnsiPort& at = port(after);
    const base::Result<slot::Slot> place = slot::slot(slot::File(text, tokens), at.range.start, at.range.end);
    if (!place) return "refused: " + place.error();
    const std::string element =
        place->anchor ? slot::aligned_port(text, *place->anchor, at, declaration) : std::string(declaration);
    return vlog_refactor::apply(text, place->edits(element));
  }
  std::string connected(std::string_view after, std::string_view name, std::string_view value) const {
    const ast::Connection& at = connection(after);
    const base::Result<slot::Slot> place = slot::slot(slot::File(text, tokens), at.range.start, at.range.end);
    if (!place) return "refused: " + place.error();
    const std::string element = place->anchor ? slot::aligned_connection(text, *place->anchor, at, name, value)
                                              : "." + std::string(name) + "(" + std::string(value) + ")";
    return vlog_refactor::apply(text, place->edits(element));
  }
};

TEST(Slot, TheNewPortFollowsTheListsLayout) {
  const struct {
    const char* header;
    const char* after;
    const char* expected;
  } cases[] = {
      // Lines of their own, the `)` on the next: a `,` after the last port, the new one on a line after it.
      {"module m (\n    input a,\n    input b\n);\nendmodule\n", "b",
       "module m (\n    input a,\n    input b,\n    input n\n);\nendmodule\n"},
      {"module m (\n    input a,\n    input b\n);\nendmodule\n", "a",
       "module m (\n    input a,\n    input n,\n    input b\n);\nendmodule\n"},
      // One line.
      {"module m (input a, input b);\nendmodule\n", "a", "module m (input a, input n, input b);\nendmodule\n"},
      {"module m (input a, input b);\nendmodule\n", "b", "module m (input a, input b, input n);\nendmodule\n"},
      // A comment before the `)` stays between the old last port and the new one.
      {"module m (input a, input b /* last */);\nendmodule\n", "b",
       "module m (input a, input b, /* last */ input n);\nendmodule\n"},
      // The new line goes after the comment that trails the port, the `,` before it.
      {"module m (\n  input a,\n  input b // the b\n);\nendmodule\n", "b",
       "module m (\n  input a,\n  input b, // the b\n  input n\n);\nendmodule\n"},
      {"module m (\n  input a, // the a\n  input b\n);\nendmodule\n", "a",
       "module m (\n  input a, // the a\n  input n,\n  input b\n);\nendmodule\n"},
      // A block comment across the line break carries the line on to where it ends.
      {"module m (\n  input a, /* one\n  two */\n  input b\n);\nendmodule\n", "a",
       "module m (\n  input a, /* one\n  two */\n  input n,\n  input b\n);\nendmodule\n"},
      // CR LF breaks: the inserted break is CR LF, before the CR.
      {"module m (\r\n  input a,\r\n  input b\r\n);\r\nendmodule\r\n", "a",
       "module m (\r\n  input a,\r\n  input n,\r\n  input b\r\n);\r\nendmodule\r\n"},
      // The port does not start its line, the next one does: the next one's indentation.
      {"module m (input a,\n      input b\n);\nendmodule\n", "a",
       "module m (input a,\n      input n,\n      input b\n);\nendmodule\n"},
      // Not a `,` or `)` after the port.
      {"module m (input a input b);\nendmodule\n", "a", "refused: tarvex cannot find the `,` or `)` after it"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Header(c.header).with(c.after, "input n"), c.expected) << c.header;
  }
}

TEST(Slot, AnAlignedPortTakesTheColumnsOfItsNeighbour) {
  const Header header(
      "module m (\n"
      "    input  logic [7:0] data_i,\n"
      "    input  wire        ready_i,\n"
      "    input              bare_i,\n"
      "    (* keep *) input   marked_i,\n"
      "                wire   nodir_i,\n"
      "    input /* é */ logic wide_i,\n"
      "    output logic [1:0] q_o\n"
      ");\nendmodule\n");
  const auto line_after = [&](std::string_view after, std::string_view declaration) {
    const std::string text = header.with(after, declaration);
    const std::size_t at = text.find(std::string(after));
    const std::size_t start = text.find('\n', at) + 1;
    return text.substr(start, text.find('\n', start) - start);
  };
  EXPECT_EQ(line_after("data_i", "output logic valid_o"), "    output logic       valid_o,");
  EXPECT_EQ(line_after("data_i", "  output   valid_o  "), "    output             valid_o,");
  EXPECT_EQ(line_after("data_i", "output logic [31:0] wide_bus_o"), "    output logic [31:0] wide_bus_o,");
  EXPECT_EQ(line_after("data_i", "inout wire [1:0] pad_io = 2'b0"), "    inout  wire [1:0]  pad_io = 2'b0,");
  // No type column to follow, an attribute before the keyword, the last port.
  EXPECT_EQ(line_after("bare_i", "output logic v_o"), "    output logic       v_o,");
  EXPECT_EQ(line_after("marked_i", "output  logic   v_o"), "    output logic v_o,");
  EXPECT_EQ(line_after("nodir_i", "output  logic   v_o"), "                output logic v_o,");
  // Columns count characters: the comment's é is one.
  EXPECT_EQ(line_after("wide_i", "output logic v_o"), "    output logic        v_o,");
  EXPECT_EQ(line_after("q_o", "output logic v_o"), "    output logic       v_o");
}

TEST(Slot, AnAlignedConnectionTakesTheColumnsOfItsParentheses) {
  const Header header(
      "module m;\n"
      "  sub u (\n"
      "    .rst_n (rst_n ),\n"
      "    .clk(clk    ),\n"
      "    .d     (),\n"
      "    .q\n"
      "  );\nendmodule\n");
  const auto line_after = [&](std::string_view after) {
    const std::string text = header.connected(after, "en", "en_i");
    const std::size_t start = text.find('\n', text.find("." + std::string(after))) + 1;
    return text.substr(start, text.find('\n', start) - start);
  };
  EXPECT_EQ(line_after("rst_n"), "    .en    (en_i  ),");
  EXPECT_EQ(line_after("clk"), "    .en(en_i    ),");
  EXPECT_EQ(line_after("d"), "    .en(en_i),");
  EXPECT_EQ(line_after("q"), "    .en(en_i)");
  EXPECT_EQ(header.connected("q", "en", "en_i").find("    .q,\n"), header.text.find("    .q\n"));
}

TEST(PortName, TheLastTopLevelNameBeforeADefault) {
  const struct {
    const char* declaration;
    const char* name;
  } cases[] = {{"input logic [W-1:0] data [4]", "data"},
               {"output pkg::word_t w = pkg::ZERO", "w"},
               {"input bus_if.master bus", "bus"},
               {"input `WORD x", "x"},
               {"input logic", ""}};
  for (const auto& c : cases) {
    const auto tokens = vlog_parser::tokenize(c.declaration);
    const vlog_parser::Token* name = port_name(tokens->tokens);
    EXPECT_EQ(name ? tokens->text(*name) : "", c.name) << c.declaration;
  }
}

TEST(Unreadable, QuotesEightyCharactersAtMost) {
  const std::string raw = "\n  " + std::string(79, 'x') + "é  tail";
  EXPECT_EQ(unreadable("`u` in a.sv", raw),
            "`u` in a.sv holds `" + std::string(79, 'x') +
                "é…`, which tarvex cannot read, so it cannot tell what a port placed beside it would change; "
                "nothing written — omit `after` or place the port by hand.");
}

class Verify : public testing::Test {
 protected:
  using Edits = std::vector<vlog_refactor::TextEdit>;

  std::string check(const Edits& engine_edits, const Edits& placed_edits) const {
    const vlog_refactor::RefactorEdit engine{.edits = {{"/p/m.sv", engine_edits}}};
    const vlog_refactor::RefactorEdit placed{.edits = {{"/p/m.sv", placed_edits}}};
    const base::Result<void> checked = verify::verify(texts, engine, placed, placement);
    return checked ? "ok" : checked.error();
  }
  std::uint32_t at(std::string_view text) const { return static_cast<std::uint32_t>(texts[0].text.find(text)); }

  std::vector<source::WholeSet::Text> texts{
      {"/p/m.sv",
       "module m (\n  input a, // the a\n  input b\n);\n  sub u (.a(a), .b(b));\nendmodule\n"
       "module sub (input a, b);\nendmodule\n"}};
  Placement placement{.module = "m", .path = "/p/m.sv", .after = "a", .new_port = "n", .shown = [](const base::Path&) {
                        return std::string("m.sv");
                      }};
};

TEST_F(Verify, OnlyWhereTheNewPortStandsMayDiffer) {
  const std::uint32_t b_end = at("input b\n") + 7;
  const Edits engine = {{{b_end, b_end}, ",\n  output n"}};
  const std::uint32_t a_line_end = at(" // the a") + 9;
  EXPECT_EQ(check(engine, {{{a_line_end, a_line_end}, "\n  output    n,"}}), "ok");
  EXPECT_EQ(check(engine, engine),
            "placing `n` after `a` failed a check (the ports are a: input a; b: input b; n: output n); nothing "
            "written.");
  // Between the port and the comment that trails it, the comment would trail another name.
  const std::uint32_t a_comma = at(", // the a") + 1;
  EXPECT_EQ(check(engine, {{{a_comma, a_comma}, "\n  output n,"}}),
            "placing `n` after `a` failed a check (m.sv lexes to other tokens or comments); nothing written.");
  EXPECT_EQ(check(engine, {{{b_end, b_end + 100}, ""}}), "the edit does not fit `/p/m.sv`: an edit ends at byte " +
                                                             std::to_string(b_end + 100) + ", past the end (" +
                                                             std::to_string(texts[0].text.size()) + ")");
  // `after` the last port: the engine's own list is the one expected.
  Placement last = placement;
  last.after = "b";
  EXPECT_TRUE(verify::verify(texts, {.edits = {{"/p/m.sv", engine}}}, {.edits = {{"/p/m.sv", engine}}}, last));
  EXPECT_TRUE(verify::verify(texts, {}, {}, placement)) << "an edit that changes no file";
}

TEST_F(Verify, ConnectionsMayMoveButNotChange) {
  placement.module = "sub";
  placement.path = "/p/sub.sv";
  const std::uint32_t close = at("(b));") + 3;
  const Edits engine = {{{close, close}, ", .n(n)"}};
  const std::uint32_t after_a = at(".a(a)") + 6;
  EXPECT_EQ(check(engine, {{{after_a, after_a}, " .n( n ),"}}), "ok");
  EXPECT_THAT(check(engine, {{{after_a, after_a}, " .n(b),"}}), HasSubstr("(m.sv lexes to other tokens"));
  const std::uint32_t b_value = at("(b));") + 1;
  EXPECT_EQ(check(engine, {{{b_value, b_value + 1}, "n"}, {{close, close}, ", .n(b)"}}),
            "placing `n` after `a` failed a check (m.sv's connections differ); nothing written.");
  EXPECT_EQ(check(engine, {}),
            "placing `n` after `a` failed a check (m.sv lexes to other tokens or comments); "
            "nothing written.");
}

TEST(Inherits, WhatTheNextPortTakesFromTheOneBeforeIt) {
  const Header header("module m (input a, b, logic [3:0] c, d_if.master d, input e, wire f, [1:0] g);\nendmodule\n");
  const auto next = [&](std::size_t index) -> const ast::ListElem<ast::AnsiPort>& {
    return header.module->ports.ansi[index];
  };
  const struct {
    std::size_t index;
    std::optional<std::string_view> new_direction, after_direction;
    bool inherits;
  } cases[] = {
      {1, "input", "input", true},                                      // no type: it takes the new port's type too
      {2, "input", "input", false},                                     // a type of its own, the same direction
      {2, "output", "input", true},                                     // a type of its own, another direction
      {2, "input", std::nullopt, true}, {3, "output", "input", false},  // an interface port
      {4, "output", "input", false},                                    // its own direction
      {5, "output", "input", true},                                     // a net type alone
      {5, "input", "input", false},     {6, "inout", "input", true},    // packed dimensions alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inherits(next(c.index), c.new_direction, c.after_direction), c.inherits) << c.index;
  }
}

}  // namespace
}  // namespace tarvex_mcp::tools::place
