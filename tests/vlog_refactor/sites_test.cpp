// The rename's toolboxes: instantiation sites, the nearest declaration of a name, the text test for connections by
// name, the text a rename writes for a connection, and the segments of dotted paths.
#include "vlog_refactor/rename/sites.hpp"

#include <gmock/gmock.h>

#include "vlog_parser/parser.hpp"

namespace vlog_refactor::rename {
namespace {

using ::testing::ElementsAre;

TEST(Sites, InstancesConnectedByNameInTextOrderWithTheBindTarget) {
  const std::string text =
      "module top;\n"
      "  for (genvar i = 0; i < 2; i++) begin : g\n    m u_loop (.a(x));\n  end\n"
      "  if (P) begin\n    m u_then (.a(x), .*);\n  end else if (Q) begin\n    m u_else (.*);\n  end\n"
      "  m u_ordered (x, y);\n"
      "endmodule\n"
      "bind top chk u_bind (.*);\n";
  const auto parse = vlog_parser::parse_source_tolerant(text);
  std::vector<std::string_view> names;
  for (const sites::Site& site : sites::sites(parse.file.items)) names.push_back(site.instance->name.text);
  EXPECT_THAT(names, ElementsAre("u_loop", "u_then", "u_else", "u_bind"));

  const auto found = sites::sites(parse.file.items);
  ASSERT_EQ(found.size(), 4u);
  std::size_t parsed = 0;
  for ([[maybe_unused]] const auto& connection : vlog_parser::ast::parsed(found[1].connections)) ++parsed;
  EXPECT_EQ(parsed, 2u);
  EXPECT_TRUE(sites::has_wildcard(found[1].connections));
  EXPECT_NE(sites::named(found[1].connections, "a"), nullptr);
  EXPECT_FALSE(found[0].bind);
  ASSERT_TRUE(found[3].bind);
  EXPECT_EQ(found[3].module, "chk");
  EXPECT_TRUE(found[3].bind_is_plain());
  EXPECT_EQ((*found[3].bind)[0].name.text, "top");
}

TEST(Sites, NearestDeclarationFromTheInnermostScopeOutward) {
  const std::string text = "module m;\n  wire s;\n  initial begin : b\n    logic s;\n    s = 1;\n  end\nendmodule\n";
  const auto model = vlog_semantic::analyze(vlog_parser::parse_source_tolerant(text).file);
  const auto inner = sites::nearest(model, static_cast<std::uint32_t>(text.find("s = 1")), "s");
  const auto outer = sites::nearest(model, static_cast<std::uint32_t>(text.find("initial")), "s");
  ASSERT_TRUE(inner && outer);
  EXPECT_NE(*inner, *outer);
  EXPECT_EQ(model.symbols[*inner].name_range.start, text.find("s;\n    s"));
  EXPECT_EQ(model.symbols[*outer].name_range.start, text.find("s;"));
  EXPECT_EQ(sites::nearest(model, static_cast<std::uint32_t>(text.size() - 1), "s"), std::nullopt);
}

TEST(Sites, TextTestForConnectionsByName) {
  const std::string_view p[] = {"p"};
  const struct {
    const char* text;
    bool yes;
  } cases[] = {
      {"m u ( .*);", true},
      {"m u (.p);", true},
      {"m u (.p(x));", true},  // the test does not look past the name
      {"m u (.x(1), /* c */ .p);", true},
      {"m u ((* keep *) .p);", true},
      {"assign y = a.p;", false},
      {"m u (.p_q);", false},
      {"m u (.x(1) // c\n  .p);", true},
      {"m u (.x(1)\n`ifdef A\n  .p);", true},
      {"m u (.x(1)\n  .p);", false},
      {".p", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sites::may_connect_implicitly(c.text, p), c.yes) << c.text;
}

TEST(Layout, EscapedNamesEndWithABlank) {
  EXPECT_EQ(layout::connection("q", "p"), ".q(p)");
  EXPECT_EQ(layout::connection("\\q", "\\p"), ".\\q (\\p )");
  const TextEdit plain = layout::shorthand_tail(7, "q", "p");
  EXPECT_EQ(plain.range.start, 7u);
  EXPECT_TRUE(plain.range.empty());
  EXPECT_EQ(plain.new_text, "(p)");
  EXPECT_EQ(layout::shorthand_tail(7, "\\q", "p").new_text, " (p)");
}

TEST(Paths, SegmentsOfADottedPath) {
  const auto segment = [](const char* text, std::size_t index) {
    return paths::is_segment(vlog_parser::tokenize(text)->tokens, index);
  };
  EXPECT_TRUE(segment("a.b", 2));     // b
  EXPECT_TRUE(segment("a.b", 0));     // a
  EXPECT_TRUE(segment("a[3].b", 0));  // a
  EXPECT_FALSE(segment("a[3];", 0));
  EXPECT_FALSE(segment("a[3", 0));  // runs off the end
  EXPECT_FALSE(segment("a + b", 0));
}

}  // namespace
}  // namespace vlog_refactor::rename
