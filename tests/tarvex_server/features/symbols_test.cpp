#include "tarvex_server/features/symbols.hpp"

#include <filesystem>
#include <string>

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::symbols {
namespace {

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

  // "name:detail:kind@lines[children]" of each symbol the entries show, read in the order the outline is written.
  static std::string shown(Outline& outline, std::span<const vlog_semantic::DocumentSymbol> entries) {
    std::string text;
    for (const vlog_semantic::DocumentSymbol& entry : entries) {
      const std::optional<DocumentSymbol> symbol = outline.read(entry);
      if (!symbol) continue;
      text += fmt::format("{}{}:{}:{}@{}-{}/{}", text.empty() ? "" : " ", symbol->name, symbol->detail, symbol->kind,
                          symbol->start.line, symbol->end.line, symbol->selection_start.line);
      if (outline.shows_any(symbol->children)) text += "[" + shown(outline, symbol->children) + "]";
    }
    return text;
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
  std::optional<Outline> symbols = document_symbols(workspace, uri("m.sv"));
  ASSERT_TRUE(symbols);
  EXPECT_EQ(shown(*symbols, symbols->entries()),
            "m:module:5@0-8/0[clk:port:13@0-0/0 w:net:13@1-1/1 t:variable:13@3-3/3 u:instance:19@5-5/5 "
            "run:task:12@6-6/6 f:function:12@7-7/7]");
  EXPECT_FALSE(document_symbols(workspace, uri("closed.sv")));
}

// A file deleted on disk that the index still holds takes no place under the cap, nor does one withdrawn.
TEST_F(SymbolsTest, WorkspaceSymbolsAreCappedAndLeaveRemovedFilesOut) {
  std::string many = "package p;\n";
  for (int at = 0; at < 300; ++at) many += fmt::format("  localparam int hit_{:03} = {};\n", at, at);
  many += "endpackage\n";
  index("p.sv", many);
  index("gone.sv", "module hit_$gone; endmodule\n");  // sorts first
  EXPECT_EQ(workspace_symbols(workspace, "HIT_").front().name, "hit_$gone");
  std::filesystem::remove(dir.absolute("gone.sv"));
  const std::vector<SymbolInformation> deleted = workspace_symbols(workspace, "HIT_");
  ASSERT_EQ(deleted.size(), 256u);
  EXPECT_EQ(deleted.front().name, "hit_000");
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
