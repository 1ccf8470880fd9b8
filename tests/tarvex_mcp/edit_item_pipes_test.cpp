// `edit_item` through the program's pipes: each operation changes only the lines it names, and every text or
// deletion that would reach past its item is refused with all bytes left as they were.
#include <gmock/gmock.h>

#include "tests/support/temp_dir.hpp"
#include "tests/tarvex_mcp/session.hpp"

namespace tarvex_mcp {
namespace {

using testing::StartsWith;

constexpr const char* Top =
    "`include \"defs.svh\"\n"
    "module top (input clk, output logic q);\n"
    "  logic [W-1:0] count;\n"
    "  wire  shown;\n"
    "  wire timed;\n"
    "  wire inner;\n"
    "  wire en;\n"
    "  leaf l (.clk, .en);\n"
    "  // tarvex: off\n"
    "  wire   kept;\n"
    "  // tarvex: on\n"
    "  specify\n"
    "    (clk => timed) = 1;\n"
    "  endspecify\n"
    "  `include \"body.svh\"\n"
    "endmodule\n"
    "module leaf (input clk, en);\n"
    "endmodule\n";

TEST(EditItemOverPipes, EditsChangeOnlyTheirLinesAndRefusalsNothing) {
  const support::TempDir dir({{".git/HEAD", ""},
                              {"defs.svh", "localparam int W = 4;\n"},
                              {"body.svh", "assign q = inner;\n"},
                              {"top.sv", Top}});
  pipes::Session session({"--root", dir.absolute("")}, dir.absolute("err"));
  const auto edit = [&](const char* op, const char* item, const char* text = nullptr) {
    json::Json arguments = {{"file", "top.sv"}, {"op", op}, {"item", item}};
    if (text != nullptr) arguments["text"] = text;
    return session.call("edit_item", arguments);
  };

  const struct {
    const char* op;
    const char* item;
    const char* text;
    const char* refusal;
  } refused[] = {
      {"replace", "shown", "wire shown; /*", "error: the file would no longer lex"},
      {"replace", "shown", "wire shown;\nendmodule", "error: the file would no longer parse"},
      {"replace", "shown", "wire other;", "error: the text declares `other` where the item declared `shown`"},
      {"insert_after", "shown", "`ifdef X\nwire half;", "error: the new text holds a `ifdef` whose other half"},
      {"replace", "kept", "wire kept;", "error: `kept` lies inside a `// tarvex: off` fence"},
      {"delete", "kept", nullptr, "error: `kept` lies inside a `// tarvex: off` fence"},
      // Uses that no resolved reference shows: a file that includes the declaration, text kept verbatim, an
      // included file that reads the module's signal, and `.clk` binding a port of a module in the same file.
      {"delete", "timed", nullptr, "error: still referenced: top.sv:13:13 `timed`; nothing written."},
      {"delete", "inner", nullptr, "error: still referenced: body.svh:1:12 `inner`; nothing written."},
      {"delete", "en@7", nullptr, "error: still referenced: top.sv:8:18 `en`; nothing written."},
  };
  for (const auto& c : refused) {
    EXPECT_THAT(edit(c.op, c.item, c.text), StartsWith(c.refusal)) << c.item;
  }
  EXPECT_EQ(session.call("edit_item", {{"file", "defs.svh"}, {"op", "delete"}, {"item", "W"}}),
            "error: still referenced: top.sv:3:10 `W`; nothing written.");
  EXPECT_EQ(dir.read("top.sv"), Top);
  EXPECT_EQ(dir.read("defs.svh"), "localparam int W = 4;\n");

  std::string expected = Top;
  EXPECT_EQ(edit("replace", "shown", "wire shown;"), "replaced declaration shown top.sv:4\n");
  expected.replace(expected.find("wire  shown;"), 12, "wire shown;");
  EXPECT_EQ(dir.read("top.sv"), expected);

  EXPECT_EQ(edit("insert_before", "end@leaf", "  wire spare;"), "inserted declaration spare top.sv:18\n");
  expected.replace(expected.rfind("endmodule"), 0, "  wire spare;\n");
  EXPECT_EQ(dir.read("top.sv"), expected) << "a unit without items gets no blank line above";

  EXPECT_EQ(edit("delete", "spare"), "deleted declaration spare top.sv:18\n");
  EXPECT_EQ(dir.read("top.sv"), std::string(Top).replace(std::string(Top).find("wire  shown;"), 12, "wire shown;"));
}

}  // namespace
}  // namespace tarvex_mcp
