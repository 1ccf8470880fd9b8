#include "tarvex_server/features/signature.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tarvex_server/features/complete_inline.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

using state::Document;

std::pair<std::string, std::uint32_t> marked(std::string_view text) {
  const std::size_t bar = text.find('|');
  return {std::string(text.substr(0, bar)) + std::string(text.substr(bar + 1)), static_cast<std::uint32_t>(bar)};
}

TEST(EnclosingListTest, PortAndParameterLists) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> module;
    bool port_list = false;
  };
  const Case cases[] = {
      {"foo u (.a(x), .b(|", "foo", true}, {"foo #(.W(8)) u (|", "foo", true}, {"foo #(|", "foo", false},
      {"`M u (|", std::nullopt},           {"foo `U (|", std::nullopt},        {"if (a && (|", std::nullopt},
      {"begin t(a, |", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto [text, caret] = marked(c.text);
    const auto tokens = vlog_parser::tokenize(text);
    ASSERT_TRUE(tokens) << c.text;
    const auto list = signature::enclosing_list(*tokens, caret);
    EXPECT_EQ(list ? std::optional(list->module) : std::nullopt, c.module) << c.text;
    if (list) {
      EXPECT_EQ(list->port_list, c.port_list) << c.text;
    }
  }
}

class SignatureTest : public testing::Test {
 protected:
  support::TempDir dir{{".git/HEAD", ""}};
  state::Workspace workspace;

  void index(const std::string& name, const std::string& text) {
    dir.write(name, text);
    workspace.index().update_facts(
        vlog_semantic::workspace::analyzed_facts(base::Path(dir.absolute(name)), text).facts);
    workspace.candidates = state::Candidates::from_words(workspace.index(), {});
  }
  std::optional<signature::Signature> at(std::string_view text) {
    const auto [plain, caret] = marked(text);
    const Document& document = workspace.install_document(
        "file:///top.sv", Document::analysed(base::Path(dir.absolute("top.sv")), plain, workspace.index()));
    return signature::help(workspace, document, caret);
  }
};

TEST_F(SignatureTest, LabelsOffsetsAndTheActiveEntry) {
  index("fifo.sv",
        "module fifo #(parameter int W = 8, parameter int D) (input logic clk, input logic [W-1:0] data, "
        "output logic full);\nendmodule\n");
  const auto params = at("module top; fifo #(|");
  ASSERT_TRUE(params);
  EXPECT_EQ(params->label, "fifo #(W = 8, D)");
  EXPECT_THAT(params->parameters, testing::ElementsAre(std::pair(7u, 12u), std::pair(14u, 15u)));
  EXPECT_EQ(params->active, 0u);

  EXPECT_EQ(at("module top; fifo u0 (clk, |")->active, 1u);
  EXPECT_EQ(at("module top; fifo u0 (.clk(c), .data(bus[|")->active, 1u);
  EXPECT_EQ(at("module top; fifo u0 (.clk(clk), |")->active, 0u);
  EXPECT_EQ(at("module top; fifo u0 (.*, |")->active, std::nullopt);
  EXPECT_EQ(at("module top; fifo u0 (a, b, c, d, |")->active, std::nullopt);
  EXPECT_EQ(at("module top; assign x = f(|"), std::nullopt);

  index("twice.sv", "module fifo; endmodule\n");
  EXPECT_EQ(at("module top; fifo #(|"), std::nullopt);
}

TEST_F(SignatureTest, InstantiationGhostAfterAModuleNameAndASpace) {
  index("fifo.sv", "module fifo #(parameter int W = 8) (input logic clk, output logic full);\nendmodule\n");
  index("odd.sv", "module odd(input logic a$b);\nendmodule\n");
  const auto ghost = [&](std::string_view text) {
    const auto [plain, caret] = marked(text);
    const Document& document = workspace.install_document(
        "file:///top.sv", Document::analysed(base::Path(dir.absolute("top.sv")), plain, workspace.index()));
    std::vector<std::string> texts;
    for (const auto& item : inline_::propose(workspace, document, caret, {}, {}, std::nullopt))
      texts.push_back(item.text);
    return texts;
  };
  const std::vector<std::string> fifo = ghost("module top;\n  logic clk;\n  fifo |\nendmodule\n");
  ASSERT_EQ(fifo.size(), 1u);
  EXPECT_THAT(fifo[0], testing::StartsWith("#(\n\t.W(${1:8})\n) ${2:u_fifo} (\n\t.clk"));
  const std::vector<std::string> dos = ghost("module top;\r\n  logic clk;\r\n  fifo |\r\nendmodule\r\n");
  ASSERT_EQ(dos.size(), 1u);
  EXPECT_THAT(dos[0], testing::StartsWith("#(\r\n\t.W(${1:8})\r\n) ${2:u_fifo} (\r\n\t.clk"));
  EXPECT_THAT(ghost("module top;\n  fifo  |\nendmodule\n"), testing::IsEmpty());
  EXPECT_THAT(ghost("module top;\n  fifo | x\nendmodule\n"), testing::IsEmpty());
  EXPECT_THAT(ghost("module top;\n  initial begin\n  fifo |\nend\nendmodule\n"), testing::IsEmpty());
  EXPECT_THAT(ghost("module top;\n  odd |\nendmodule\n"), testing::IsEmpty());
}

TEST(InlineKeywordTest, GhostOfAKeywordBeingTyped) {
  EXPECT_EQ(inline_::best_keyword("alw", true), "always_ff");
  EXPECT_EQ(inline_::best_keyword("always", true), "always_ff");
  EXPECT_EQ(inline_::best_keyword("end", true), std::nullopt);
  EXPECT_EQ(inline_::best_keyword("alw", false), "always");
  EXPECT_EQ(inline_::best_keyword("Alw", true), std::nullopt);
}

TEST(InlineConstructTest, TheRestOfAConstruct) {
  const auto ghosts = [](std::string_view text, const char* path = "a.sv") {
    const auto [plain, caret] = marked(text);
    state::Workspace workspace;
    const Document document = Document::analysed(base::Path(path), plain, workspace.index());
    std::vector<std::string> texts;
    for (const auto& item : inline_::propose(workspace, document, caret, {}, {}, std::nullopt))
      texts.push_back(item.text);
    return texts;
  };
  EXPECT_THAT(ghosts("module m; initial if (|"), testing::ElementsAre("${1:cond}) begin\n\t$0\nend"));
  EXPECT_THAT(ghosts("module m; initial if (|\n x); endmodule"), testing::IsEmpty());
  EXPECT_EQ(ghosts("module m; always @(|").size(), 3u);
  EXPECT_EQ(ghosts("module m; always_ff @(|").size(), 2u);
  EXPECT_THAT(ghosts("module m; initial for (|", "a.v"),
              testing::ElementsAre("${1:i} = 0; $1 < ${2:N}; $1 = $1 + 1) begin\n\t$0\nend"));
  EXPECT_THAT(ghosts("module m; initial case (|\n endcase endmodule"), testing::IsEmpty());
  EXPECT_THAT(ghosts("module m; initial begin|\n"), testing::ElementsAre("\n\t$0\nend"));
  EXPECT_THAT(ghosts("module m; initial begin|\nend\nendmodule"), testing::IsEmpty());
  EXPECT_THAT(ghosts("module m; alw|"), testing::ElementsAre("ays_ff"));
  EXPECT_THAT(ghosts("module m; logic alpha; initial alp|"), testing::IsEmpty());
  EXPECT_THAT(ghosts("module m; a|"), testing::IsEmpty());
  EXPECT_THAT(ghosts("module m; alw| x"), testing::IsEmpty());
}

}  // namespace
}  // namespace tarvex_server::features
