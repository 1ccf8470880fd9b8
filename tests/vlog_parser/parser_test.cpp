// The entry points, and the inputs that are too large for a case file.
#include "vlog_parser/parser.hpp"

#include <string>
#include <vector>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "vlog_parser/walk.hpp"

namespace vlog_parser {
namespace {

using testing::StartsWith;

constexpr std::string_view TooDeep = "nesting too deep (limit 64)";
constexpr std::string_view TooLong = "expression chain too long (limit 1024)";

std::string times(int count, std::string_view piece) {
  std::string text;
  while (count-- > 0) text += piece;
  return text;
}

std::string strict_outcome(const std::string& text) {
  const auto file = parse_source(text);
  return file ? "parsed" : file.error().message();
}

TEST(Parser, SaysWhichStageFailedAndWhere) {
  EXPECT_EQ(parse_source("\n  /* ").error().to_string(), "lex error: 2:6: unterminated block comment");
  EXPECT_EQ(parse_source("wire\n  ;").error().to_string(), "parse error: 2:3: expected identifier (found \";\")");
}

TEST(Parser, KeepsATextThatDoesNotLexAsOneErrorItem) {
  const std::string text = "wire a;\nwire \x01 b;";
  const TolerantParse parsed = parse_source_tolerant(text);
  ASSERT_EQ(parsed.file.items.size(), 1);
  EXPECT_EQ(parsed.file.items[0].as<ast::ErrorText>().text.text, text);
  ASSERT_EQ(parsed.diagnostics.size(), 1);
  EXPECT_EQ(parsed.diagnostics[0].range, TextRange::empty_at(13));
}

// "line onset" of each diagnostic of a tolerant parse.
std::vector<std::string> onsets(const std::string& text) {
  std::vector<std::string> found;
  for (const ParseDiagnostic& diagnostic : parse_source_tolerant(text).diagnostics) {
    found.push_back(fmt::format("{} {}", diagnostic.line, diagnostic.onset == Onset::Fresh ? "fresh" : "sequel"));
  }
  return found;
}

// A fault is fresh when the parser read a whole item without one since the fault before: only then is it in step with
// the text again.
TEST(Parser, TellsAFreshFaultFromTheSequelsOfOne) {
  struct Case {
    std::string text;
    std::vector<std::string> onsets;
  };
  for (const Case& test : {
           // A block that lost its `end` closes at the next one; the module's items then fail as statements.
           Case{"module m;\n  always begin\n    if (a) begin\n      q = d;\n    else\n      q = 0;\n  end\n"
                "  assign y = q;\nendmodule\n",
                {"5 fresh", "8 sequel", "9 sequel"}},
           // A declaration between two bad items is read whole.
           Case{"module m;\n  assign y = a +;\n  logic w;\n  assign z = w &;\nendmodule\n", {"2 fresh", "4 fresh"}},
           // Directive lines, macro uses and a lone `;` read alike wherever they stand.
           Case{"module m;\n  assign y = a +;\n`ifdef X\n  `M(1)\n  ;\n  assign z = w &;\n`endif\nendmodule\n",
                {"2 fresh", "6 sequel"}},
           // A statement read whole inside a block does not show that the block is the one the text has.
           Case{"module m;\n  initial begin\n    y = a +;\n    w = 1;\n    z = w &;\n  end\nendmodule\n",
                {"3 fresh", "5 sequel"}},
           // After a unit closed at a stray closer, its items stand at the file level and some read whole there;
           // only a whole unit shows that the parser is in step again.
           Case{"module m;\n  end\n  logic w;\nendmodule\nmodule n;\n  logic v;\nendmodule\n"
                "module k;\n  assign z = w &;\nendmodule\n",
                {"2 fresh", "2 sequel", "4 sequel", "9 fresh"}},
       }) {
    SCOPED_TRACE(test.text);
    EXPECT_EQ(onsets(test.text), test.onsets);
  }
}

TEST(Parser, CountsParsesButNotFragmentReadings) {
  const std::uint64_t before = stats::parses();
  EXPECT_TRUE(parse_source("a <= 1;")->fragment);
  parse_source_tolerant("a <= ;");
  parse_source_tolerant("\"");
  EXPECT_EQ(stats::parses() - before, 2);
}

TEST(Parser, LimitsAreExact) {
  const auto blocks = [](int count) { return "initial " + times(count, "begin ") + times(count, "end "); };
  EXPECT_EQ(strict_outcome(blocks(63)), "parsed");
  EXPECT_THAT(strict_outcome(blocks(64)), StartsWith(TooDeep));
  for (const std::string_view link : {" + a", ".a"}) {
    EXPECT_EQ(strict_outcome("alias a" + times(1024, link) + ";"), "parsed");
    EXPECT_THAT(strict_outcome("alias a" + times(1025, link) + ";"), StartsWith(TooLong));
  }
}

TEST(Parser, NoRecursionIsUnbounded) {
  const std::pair<std::string_view, std::string_view> heads_and_levels[] = {
      {"alias ", "("},
      {"alias ", "!"},
      {"alias ", "{"},
      {"alias ", "'{"},
      {"alias ", "new "},
      {"alias ", "a -> "},
      {"alias ", "a ? b : "},
      {"alias ", "int ["},
      {"typedef ", "enum "},
      {"typedef ", "struct {"},
      {"initial ", "l: "},
      {"initial ", "if (a) ; else "},
      {"initial randsequence () p : ", "repeat (1) "},
  };
  for (const auto& [head, level] : heads_and_levels) {
    EXPECT_THAT(strict_outcome(std::string(head) + times(50'000, level)), StartsWith(TooDeep)) << level;
  }
}

TEST(Parser, NoLoopBuildsAnUnboundedTree) {
  EXPECT_THAT(strict_outcome("initial @a" + times(1025, ".a") + ";"), StartsWith(TooLong));
  EXPECT_THAT(strict_outcome("initial foreach (a" + times(1025, ".a") + "[i]);"), StartsWith(TooLong));
  for (const std::string& property :
       {"a" + times(1025, " or a"), "a" + times(1025, "[*]"), "##a" + times(1025, "::a") + " b",
        times(50'000, "not ") + "a", times(50'000, "a |-> ") + "a",
        "(@c (@c a" + times(600, " or a") + ")" + times(600, " or a") + ")"}) {
    EXPECT_EQ(parse_source("assert property (" + property + ");")->counters.assertions_verbatim, 1);
  }
}

// Each pair of parentheses begins a chain of its own, on top of the one inside it.
TEST(Parser, BoundsTheHeightOfAnExpression) {
  const auto stacked = [](int levels) {
    return "alias " + times(levels, "(") + "a" + times(levels, times(1000, "+a") + ")") + " = b + c;";
  };
  const auto file = parse_source(stacked(4));
  const auto& nets = file->items[0].as<ast::Alias>().nets;
  EXPECT_EQ(nets[0]->height, 4005);
  EXPECT_EQ(nets[1]->height, 2);
  EXPECT_THAT(strict_outcome(stacked(5)), StartsWith(TooLong));
}

TEST(Parser, LinksDoNotAddUpOverAFile) {
  const auto file = parse_source(times(2000, "assert property (a |-> b); constraint c { foreach (a.b[i]) x; }") +
                                 "assign x = a & b;");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->counters.assertions_verbatim + file->counters.constraints_verbatim, 0);
}

// The source of every type in the text, "-" for one that is not written.
class TypeTexts final : public ast::Visitor {
 public:
  explicit TypeTexts(std::string_view text) : text_(text) {}
  void data_type(const ast::DataType& type) override {
    texts.push_back(type.range.empty() ? "-" : std::string(type.range.slice(text_)));
    walk_children(type, *this);
  }
  std::vector<std::string> texts;

 private:
  std::string_view text_;
};

// A rename or a type change cuts the source by these ranges.
TEST(Parser, TypesKnowTheirExtent) {
  const std::pair<std::string_view, std::string_view> sources_and_types[] = {
      {"p::T #(8) [3:0] x;", "p::T #(8) [3:0]"},
      {"p /*a*/ :: T /*b*/ y;", "p /*a*/ :: T"},
      {"wire signed [1:0] w, v; wire u;", "signed [1:0] | -"},
      {"typedef struct packed { t_e a; } s_t;", "struct packed { t_e a; } | t_e"},
      {"virtual bus_if.mp v; task t(virtual interface bus_if b); endtask", "bus_if.mp | virtual interface bus_if"},
      {"function automatic q::T f(int a); endfunction", "q::T | int"},
      {"parameter type P = logic [1:0];", "- | logic [1:0]"},
  };
  for (const auto& [source, types] : sources_and_types) {
    const auto file = parse_source(source);
    ASSERT_TRUE(file) << source;
    TypeTexts found(source);
    walk_children(*file, found);
    EXPECT_EQ(base::join(found.texts, " | "), types) << source;
  }
}

// Long lists grow in room of their own while shorter ones inside them reuse the rooms that others gave back: a module
// of 3,000 items, an instance with 2,000 connections among them and a concatenation of 10,000 terms.
TEST(Parser, KeepsEveryElementOfLongListsBuiltAtOnce) {
  constexpr int Items = 3000;
  constexpr int Ports = 2000;
  constexpr int Terms = 10'000;
  std::string text = "module m;\n";
  for (int item = 0; item < Items; ++item) {
    if (item == Items / 2) {
      text += "  wide u_wide (";
      for (int port = 0; port < Ports; ++port) text += (port ? ", ." : ".") + fmt::format("p{0}(s{0})", port);
      text += ");\n  assign all = {";
      for (int term = 0; term < Terms; ++term) text += (term ? ", t" : "t") + std::to_string(term);
      text += "};\n";
    }
    text += fmt::format("  cell u{0} (.a(x{0}), .b({{y{0}, z{0}}}));\n", item);
  }
  const ast::SourceFile file = parse_source(text + "endmodule\n").value();
  const ast::List<ast::Item> items = file.items.front().as<ast::ModuleDecl>().items;
  ASSERT_EQ(items.size(), Items + 2);
  int cell = 0;
  for (const ast::Item& item : items) {
    if (const auto* assign = item.get_if<ast::ContAssign>()) {
      const ast::List<ast::ExprItem> terms = assign->assigns.front().rhs->as<ast::Concat>().items;
      ASSERT_EQ(terms.size(), Terms);
      for (int term = 0; term < Terms; ++term) {
        ASSERT_EQ(terms[term].expr->as<ast::Ident>().name, "t" + std::to_string(term));
      }
      continue;
    }
    const ast::Instance& instance = item.as<ast::Instantiation>().instances.front();
    if (instance.name.text == "u_wide") {
      ASSERT_EQ(instance.connections.size(), Ports);
      for (int port = 0; port < Ports; ++port) {
        ASSERT_EQ(instance.connections[port].value.name.text, fmt::format("p{}", port));
        ASSERT_EQ(instance.connections[port].value.value()->as<ast::Ident>().name, fmt::format("s{}", port));
      }
      continue;
    }
    ASSERT_EQ(instance.name.text, fmt::format("u{}", cell));
    ASSERT_EQ(instance.connections.size(), 2);
    const ast::List<ast::ExprItem> pair = instance.connections[1].value.value()->as<ast::Concat>().items;
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[1].expr->as<ast::Ident>().name, fmt::format("z{}", cell));
    ++cell;
  }
  EXPECT_EQ(cell, Items);
}

// A Meta is one word that its copies share; changing one gives it surroundings of its own and keeps its blank line.
TEST(Meta, AChangeLeavesEveryCopyAsItWas) {
  base::Arena arena;
  const Comment first_comment{.text = "// first"};
  const Comment second_comment{.text = "// second"};
  ast::Meta meta(true);
  EXPECT_EQ(&*meta, &*ast::Meta());  // nothing around it: no record of its own
  meta.change(&ast::Surroundings::trailing_comment, &first_comment, arena);
  const ast::Meta copy = meta;
  meta.change(&ast::Surroundings::trailing_comment, &second_comment, arena);
  EXPECT_EQ(copy->trailing_comment, &first_comment);
  EXPECT_EQ(meta->trailing_comment, &second_comment);
  meta.change(&ast::Surroundings::trailing_comment, static_cast<const Comment*>(nullptr), arena);
  EXPECT_EQ(&*meta, &*ast::Meta());
  EXPECT_EQ(copy->trailing_comment, &first_comment);
  EXPECT_TRUE(meta.blank_before());
  EXPECT_TRUE(copy.blank_before());
  EXPECT_FALSE(ast::Meta(false).blank_before());
}

// An element's comma is held beside its blank line in the same word: each reads apart from the other and from the
// surroundings, and both survive a change of them.
TEST(Meta, KeepsTheCommaAndTheBlankLineApartThroughChanges) {
  base::Arena arena;
  const Comment comment{.text = "// c"};
  for (const bool blank : {false, true}) {
    for (const bool comma : {false, true}) {
      ast::Meta meta(blank);
      meta.set_comma_after(comma);
      meta.change(&ast::Surroundings::trailing_comment, &comment, arena);
      EXPECT_EQ(meta->trailing_comment, &comment);
      EXPECT_EQ(meta.blank_before(), blank);
      EXPECT_EQ(meta.comma_after(), comma);
      meta.set_comma_after(!comma);
      EXPECT_EQ(meta->trailing_comment, &comment);
      EXPECT_EQ(meta.blank_before(), blank);
      meta.change(&ast::Surroundings::trailing_comment, static_cast<const Comment*>(nullptr), arena);
      EXPECT_EQ(&*meta, &*ast::Meta());
      EXPECT_EQ(meta.comma_after(), !comma);
      EXPECT_EQ(meta.blank_before(), blank);
    }
  }
}

}  // namespace
}  // namespace vlog_parser
