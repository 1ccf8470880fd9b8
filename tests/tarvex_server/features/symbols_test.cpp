#include "tarvex_server/features/symbols.hpp"

#include <string>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::symbols {
namespace {

using testing::ElementsAre;

class SymbolsTest : public testing::Test {
 protected:
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;

  base::Path path(const std::string& name) const { return base::Path(dir.absolute(name)); }
  std::string uri(const std::string& name) const { return *locate::uri_of(path(name)); }
  void index(const std::string& name, const std::string& text) {
    dir.write(name, text);
    workspace.index().update_facts(vlog_semantic::workspace::analyzed_facts(path(name), text).facts);
  }
  void open(const std::string& name, const std::string& text) {
    workspace.install_document(uri(name), state::Document::analysed(path(name), text, workspace.index()));
  }

  // "name:detail:kind[children]" with the lines of the range and of the selection.
  static std::string shown(const DocumentSymbol& symbol) {
    std::string text = fmt::format("{}:{}:{}@{}-{}/{}", symbol.name, symbol.detail, symbol.kind, symbol.start.line,
                                   symbol.end.line, symbol.selection_start.line);
    if (symbol.children.empty()) return text;
    text += "[";
    for (const DocumentSymbol& child : symbol.children)
      text += shown(child) + (&child == &symbol.children.back() ? "" : " ");
    return text + "]";
  }
};

TEST_F(SymbolsTest, OutlineOfADocument) {
  open("m.sv",
       "module m(input clk);\n"
       "  wire w;\n"
       "  always_comb begin\n"
       "    logic t;\n"
       "  end\n"
       "  leaf u();\n"
       "  task run; endtask\n"
       "  function int f; endfunction\n"
       "endmodule\n");
  const auto symbols = document_symbols(workspace, uri("m.sv"));
  ASSERT_TRUE(symbols);
  std::vector<std::string> texts;
  for (const DocumentSymbol& symbol : *symbols) texts.push_back(shown(symbol));
  EXPECT_THAT(texts, ElementsAre("m:module:5@0-8/0[clk:port:13@0-0/0 w:net:13@1-1/1 t:variable:13@3-3/3 "
                                 "u:instance:19@5-5/5 run:task:12@6-6/6 f:function:12@7-7/7]"));
  EXPECT_EQ(document_symbols(workspace, uri("closed.sv")), std::nullopt);
}

TEST_F(SymbolsTest, WorkspaceSymbolsAreCappedAndLeaveRemovedFilesOut) {
  std::string many = "package p;\n";
  for (int at = 0; at < 300; ++at) many += fmt::format("  localparam int hit_{:03} = {};\n", at, at);
  many += "endpackage\n";
  index("p.sv", many);
  index("gone.sv", "module hit_$gone; endmodule\n");  // sorts first
  EXPECT_EQ(workspace_symbols(workspace, "HIT_").front().name, "hit_$gone");
  workspace.index().withdraw(path("gone.sv"));
  const std::vector<SymbolInformation> found = workspace_symbols(workspace, "HIT_");
  ASSERT_EQ(found.size(), 256u);
  EXPECT_EQ(found.front().name, "hit_000");
  EXPECT_EQ(found.front().kind, 14u);
  EXPECT_EQ(found.front().container, "p");
  EXPECT_EQ(found.front().location.start, (vlog_parser::Utf16Position{1, 17}));
  const std::vector<SymbolInformation> unit = workspace_symbols(workspace, "p");
  ASSERT_FALSE(unit.empty());
  EXPECT_EQ(unit.front().name, "p");
  EXPECT_EQ(unit.front().container, std::nullopt);
  EXPECT_EQ(unit.front().kind, 3u);
}

}  // namespace
}  // namespace tarvex_server::features::symbols
