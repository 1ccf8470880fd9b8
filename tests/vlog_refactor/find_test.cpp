// Finding modules, their ports and instantiations, and the uses and homes of declarations.
#include "vlog_refactor/ports/find.hpp"

#include <gmock/gmock.h>

#include "vlog_parser/parser.hpp"
#include "vlog_refactor/references.hpp"

namespace vlog_refactor {
namespace {

using ::testing::ElementsAre;

std::vector<scope::Source> sources(std::initializer_list<std::pair<const char*, std::string>> files) {
  std::vector<scope::Source> list;
  for (const auto& [path, text] : files) list.push_back({base::Path(path), text});
  return list;
}

TEST(LocateModule, ByNameOrPlaceAndRefusesWhatIsNotOne) {
  using namespace ports::find;
  const auto given =
      sources({{"rtl/m.sv", "module m(input a, output [3:0] b);\n  module inner; endmodule\nendmodule\n"},
               {"a.sv", "interface twice; endinterface\n"},
               {"b.sv", "module twice; endmodule\npackage p; endpackage\n"}});
  const scope::Scope scope = scope::Scope::build(given);
  EXPECT_EQ(locate_module(scope, Named{"m"})->file, 2u);
  // A module declared inside another is no unit of the index: only its parent can instantiate it.
  EXPECT_EQ(locate_module(scope, At{"rtl/m.sv", 40}).error(), "tarvex indexes no module named `inner`.");
  EXPECT_EQ(locate_module(scope, At{"rtl/m.sv", 3})->name, "m");
  EXPECT_EQ(locate_module(scope, At{"elsewhere/x.sv", 0}).error(),
            "x.sv is not one of the files tarvex indexes; nothing outside the project scope can be refactored.");
  EXPECT_EQ(locate_module(scope, At{"b.sv", 30}).error(), "there is no module declaration at this position.");
  EXPECT_EQ(locate_module(scope, Named{"p"}).error(), "tarvex indexes no module named `p`.");
  EXPECT_EQ(locate_module(scope, Named{"twice"}).error(),
            "`twice` is declared in more than one indexed file (a.sv, b.sv); tarvex will not guess which module's "
            "ports these are.");
  EXPECT_EQ(ports::enclosing_module(given[0].text, 40), "inner");
  EXPECT_EQ(ports::enclosing_module(given[1].text, 200), std::nullopt);

  const auto parse = vlog_parser::parse_source_tolerant(given[0].text);
  const auto found = find_module(parse.file.items, "m");
  ASSERT_TRUE(found);
  const auto ports = declared_ports(found->declaration->ports);
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[1].name, "b");
  EXPECT_EQ(given[0].text.substr(ports[1].range.start, ports[1].range.end - ports[1].range.start), "output [3:0] b");
}

TEST(WalkInstantiations, ReachesElseIfChainsAndBinds) {
  const std::string text =
      "module m;\n  if (A) begin a u1(); end else if (B) begin b u2(); end else if (C) begin c u3(); end\n"
      "  for (genvar i = 0; i < 2; i++) begin : g d u4(); end\nendmodule\nbind m e u5();\n";
  const auto parse = vlog_parser::parse_source_tolerant(text);
  std::vector<std::string> seen;
  ports::find::walk_instantiations(parse.file.items, [&](const vlog_parser::ast::Instantiation& i, bool in_bind) {
    seen.push_back(std::string(i.module_name.text) + (in_bind ? " bound" : ""));
  });
  EXPECT_THAT(seen, ElementsAre("a", "b", "c", "d", "e bound"));
}

TEST(VisibleIn, AnArgumentShadowsAndAnInstanceHides) {
  const std::string text =
      "module m;\n  wire s;\n  function automatic f(input s);\n    return s;\n  endfunction\n"
      "  if (1) begin : g\n    n s();\n    assign x = 1;\n  end\nendmodule\n";
  const auto model = vlog_semantic::analyze(vlog_parser::parse_source_tolerant(text).file);
  EXPECT_TRUE(ports::find::visible_in(model, static_cast<std::uint32_t>(text.find("return")), "s"));
  EXPECT_FALSE(ports::find::visible_in(model, static_cast<std::uint32_t>(text.find("assign")), "s"));
}

TEST(References, ListUsesButNotTheDeclaration) {
  const auto given = sources({{"p.sv", "package p;\n  parameter int W = 1;\n  parameter int U = W;\nendpackage\n"},
                              {"m.sv", "module m;\n  logic [p::W:0] a;\nendmodule\n"}});
  const auto w = static_cast<std::uint32_t>(given[0].text.find("W"));
  const auto u = static_cast<std::uint32_t>(given[0].text.find("U"));
  const references::Target targets[] = {{"p.sv", w}, {"p.sv", u}, {"p.sv", 0}};
  const auto results = references::find_references_batch_with(given, targets, nullptr);
  ASSERT_EQ(results.size(), 3u);
  using Uses = std::vector<std::pair<base::Path, vlog_parser::TextRange>>;
  const auto m_use = static_cast<std::uint32_t>(given[1].text.find("W"));
  const auto p_use = static_cast<std::uint32_t>(given[0].text.rfind("W"));
  EXPECT_EQ(std::get<Uses>(results[0]),
            (Uses{{base::Path("m.sv"), {m_use, m_use + 1}}, {base::Path("p.sv"), {p_use, p_use + 1}}}));
  EXPECT_TRUE(std::get<Uses>(results[1]).empty());
  EXPECT_EQ(std::get<Refusal>(results[2]), Refusal{.kind = Refusal::Kind::NoSymbol});
  EXPECT_TRUE(references::find_references_batch_with(given, {}, nullptr).empty());
}

TEST(HomeSets, IncludersAndWhatTheyIncludeOrNothingWhenUnbounded) {
  using rename::home::HomeQuery;
  const auto given = sources({{"a.sv", "`include \"h.vh\"\n`include \"k.vh\"\n"},
                              {"b.sv", "`include \"h.vh\"\n"},
                              {"h.vh", "wire w;\n"},
                              {"k.vh", ""},
                              {"odd.sv", "`include `HEADER\n"},
                              {"z.sv", ""}});
  const HomeQuery header[] = {{"h.vh", std::nullopt}};
  EXPECT_EQ(rename::home::home_sets_for(given, header, {}), (std::vector<base::Path>{"a.sv", "b.sv", "h.vh", "k.vh"}));
  const HomeQuery including[] = {{"a.sv", std::nullopt}};
  const base::Path extra[] = {"z.sv", "missing.sv"};
  EXPECT_EQ(rename::home::home_sets_for(given, including, extra),
            (std::vector<base::Path>{"a.sv", "h.vh", "k.vh", "z.sv"}));
  const HomeQuery odd[] = {{"odd.sv", std::nullopt}};
  EXPECT_EQ(rename::home::home_sets_for(given, odd, {}), std::nullopt);
  const HomeQuery bound[] = {{"z.sv", "m"}};
  const auto with_bind = sources({{"c.sv", "bind m chk u();\n"}, {"d.sv", ""}, {"z.sv", "module m; endmodule\n"}});
  EXPECT_EQ(rename::home::home_sets_for(with_bind, bound, {}), (std::vector<base::Path>{"c.sv", "z.sv"}));
}

}  // namespace
}  // namespace vlog_refactor
