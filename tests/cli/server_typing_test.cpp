// Typing help through the real program: completion in broken text, and the edits of on-type formatting applied as
// an editor applies them.
#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/support/temp_dir.hpp"

namespace cli::server_typing {
namespace {

using testing::ElementsAre;

struct Project : support::TempDir {
  Project() {
    write(".git/HEAD", "");
    write("rtl/p.sv", "package p;\n  parameter int counter_max = 4;\nendpackage\n");
    write("rtl/leaf.sv", "module leaf(input logic clk, input logic rst, output logic q);\nendmodule\n");
    write("rtl/classes.sv", "class base;\n  int count;\nendclass\n");
    write("rtl/defs.svh", "`define WIDTH 8\n");
    write("rtl/other.svh", "`define WIDE 9\n");
  }
  std::string uri(const std::string& relative) const { return file_uri(absolute(relative)); }
};

// A text with `|` where the caret is, as the editor's line and character (the texts are ASCII).
struct Marked {
  std::string text;
  int line = 0, character = 0;

  explicit Marked(std::string_view marked) {
    const std::size_t bar = marked.find('|');
    text = std::string(marked.substr(0, bar)) + std::string(marked.substr(bar + 1));
    const std::string_view before = marked.substr(0, bar);
    line = static_cast<int>(std::ranges::count(before, '\n'));
    character = static_cast<int>(bar - (before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1));
  }
};

std::size_t offset_of(const std::string& text, const Json& position) {
  std::size_t offset = 0;
  for (int line = 0; line < position["line"].get<int>(); ++line) offset = text.find('\n', offset) + 1;
  return offset + position["character"].get<std::size_t>();
}

// The edits applied from the last, as an editor applies one answer.
std::string applied(std::string text, const Json& edits) {
  std::vector<Json> sorted(edits.begin(), edits.end());
  std::ranges::sort(sorted, std::greater<>(),
                    [&](const Json& edit) { return offset_of(text, edit["range"]["start"]); });
  for (const Json& edit : sorted) {
    const std::size_t start = offset_of(text, edit["range"]["start"]);
    text.replace(start, offset_of(text, edit["range"]["end"]) - start, edit["newText"].get<std::string>());
  }
  return text;
}

class ServerTyping : public testing::Test {
 protected:
  Project project;
  LanguageClient client;
  int version = 1;

  void SetUp() override {
    client.initialize({{"capabilities",
                        {{"window", {{"workDoneProgress", true}}},
                         {"workspace", {{"configuration", true}}},
                         {"textDocument", {{"completion", {{"completionItem", {{"snippetSupport", true}}}}}}}}},
                       {"rootUri", file_uri(project.absolute(""))},
                       {"initializationOptions", {{"storagePath", project.absolute("storage")}}}});
    scan_whole_workspace(client);
  }
  void TearDown() override { client.shut_down(); }

  Json ask(const std::string& method, const Json& params) { return client.ask(method, params); }
  // Opens (or replaces) the buffer of rtl/top.sv and asks at the caret.
  Json at(const std::string& method, const Marked& marked, Json extra = Json::object()) {
    client.notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", project.uri("rtl/top.sv")},
                                             {"languageId", "systemverilog"},
                                             {"version", version++},
                                             {"text", marked.text}}}});
    extra["textDocument"] = {{"uri", project.uri("rtl/top.sv")}};
    extra["position"] = {{"line", marked.line}, {"character", marked.character}};
    const Json answer = ask(method, extra);
    client.notify("textDocument/didClose", {{"textDocument", {{"uri", project.uri("rtl/top.sv")}}}});
    return answer;
  }
  std::string sort_text(const Json& list, const std::string& label) {
    for (const Json& item : list["items"])
      if (item["label"] == label) return item["sortText"];
    return "(absent)";
  }
  std::string typed_enter(std::string_view marked) {
    const Marked text(marked);
    const Json edits = at("textDocument/onTypeFormatting", text,
                          {{"ch", "\n"}, {"options", {{"tabSize", 2}, {"insertSpaces", true}}}});
    return applied(text.text, edits);
  }
};

TEST_F(ServerTyping, CompletionInBrokenText) {
  const Json locals = at("textDocument/completion", Marked("module top;\n  import p::*;\n  logic count;\n"
                                                           "  always_comb begin\n    x = cou|\n"));
  EXPECT_EQ(sort_text(locals, "count"), "1count");
  EXPECT_EQ(sort_text(locals, "counter_max"), "4counter_max");

  const Json ports = at("textDocument/completion", Marked("module top;\n  logic clk;\n  leaf u (.clk(clk), .|\n"));
  std::vector<std::string> order;
  for (const Json& item : ports["items"]) order.push_back(item["sortText"]);
  std::ranges::sort(order);
  EXPECT_THAT(order, ElementsAre("0q", "0rst", "1clk"));

  const Json members =
      at("textDocument/completion", Marked("class derived extends base;\n  int own;\nendclass\n"
                                           "module top;\n  derived obj;\n  initial obj.|\nendmodule\n"));
  EXPECT_EQ(sort_text(members, "own"), "0own");
  EXPECT_EQ(sort_text(members, "count"), "0count");

  const Json macros = at("textDocument/completion", Marked("`include \"defs.svh\"\nmodule top;\n  logic [`WID|\n"));
  EXPECT_EQ(sort_text(macros, "`WIDTH"), "4`WIDTH");
  EXPECT_EQ(sort_text(macros, "`WIDE"), "5`WIDE");

  EXPECT_EQ(at("textDocument/completion", Marked("module top;\n  // cou|\n")), Json());

  std::string many = "module top;\n";
  for (int n = 0; n < 600; ++n) many += "  logic sig_" + std::to_string(n) + ";\n";
  const Json capped = at("textDocument/completion", Marked(many + "  assign x = sig|\n"));
  EXPECT_TRUE(capped["isIncomplete"]);
  EXPECT_LE(capped["items"].size(), 768u);
}

// A modport that names a clocking block opens no scope of its own, so a module later in the file still gets
// module-item templates; inside a clocking block that is really open, there are none.
TEST_F(ServerTyping, AClockingBlockNamedInAModportLeavesModuleItemsOffered) {
  const std::string modport = "interface bus;\n  modport m (clocking cb);\nendinterface\n";
  const Json after_modport = at("textDocument/completion", Marked(modport + "module top;\n  alw|\nendmodule\n"));
  EXPECT_NE(sort_text(after_modport, "always_comb begin/end"), "(absent)");
  const Json in_clocking =
      at("textDocument/completion", Marked("module top;\n  clocking cb @(posedge clk);\n  alw|\nendmodule\n"));
  EXPECT_EQ(sort_text(in_clocking, "always_comb begin/end"), "(absent)");
}

TEST_F(ServerTyping, EnterIndentsAndClosesBlocks) {
  EXPECT_EQ(typed_enter("module top;\n  always_ff @(posedge clk) begin\n|\nendmodule\n"),
            "module top;\n  always_ff @(posedge clk) begin\n    \n  end\nendmodule\n");
  EXPECT_EQ(typed_enter("module top;\n  initial begin\n|\n  end\nendmodule\n"),
            "module top;\n  initial begin\n    \n  end\nendmodule\n");
  EXPECT_EQ(typed_enter("module top;\n  initial begin\n    if (a)\n      x = 1;\n|else x = 0;\n  end\nendmodule\n"),
            "module top;\n  initial begin\n    if (a)\n      x = 1;\n    else x = 0;\n  end\nendmodule\n");
  EXPECT_EQ(typed_enter("module top;\n  initial begin\n    case (s)\n|1: x = 1;\n"),
            "module top;\n  initial begin\n    case (s)\n      1: x = 1;\n");
  EXPECT_EQ(typed_enter("module top;\n  initial begin\n    case (s)\n      1: x = 1;\n|endcase\n"),
            "module top;\n  initial begin\n    case (s)\n      1: x = 1;\n    endcase\n");
}

TEST_F(ServerTyping, SignatureHelpFollowsHeaderOrder) {
  const Json help = at("textDocument/signatureHelp", Marked("module top;\n  leaf u (.rst(r), |\n"));
  ASSERT_TRUE(help.is_object());
  EXPECT_EQ(help["signatures"][0]["label"], "leaf (input logic clk, input logic rst, output logic q)");
  EXPECT_EQ(help["activeParameter"], 1);
}

}  // namespace
}  // namespace cli::server_typing
