// The record line of a digest, which both servers store: byte for byte, and whole or not at all.
#include "vlog_semantic/workspace/record.hpp"

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text.hpp"
#include "vlog_semantic/workspace/held.hpp"

namespace {

using namespace vlog_semantic;
using namespace vlog_semantic::workspace;

std::string stored_example() {
  std::ifstream in("records/example.record", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// `define W 8` / `module top(input a);` / `  wire y = a ^ f;` / `endmodule`, as a digest written by hand.
FileFacts example() {
  using vlog_parser::Utf16Position;
  FileFacts facts{.path = base::Path("rtl\\top.sv")};
  facts.defines.push_back({.name = "W", .body = "8", .range = {0, 11}, .name_range = {8, 9}});
  facts.units.push_back({.name = "top",
                         .name_range = {19, 22},
                         .range = {12, 60},
                         .kind = SymbolKind::Module,
                         .lines = {.line = 2, .positions = EditorPositions{{1, 7}, {1, 10}, {1, 0}, {3, 9}}}});
  facts.members.push_back(
      {"top",
       {.name = "a", .name_range = {29, 30}, .range = {29, 30}, .kind = SymbolKind::Port, .lines = {.line = 2}}});
  facts.members.push_back({"top",
                           {.name = "y",
                            .name_range = {40, 41},
                            .range = {35, 50},
                            .kind = SymbolKind::Net,
                            .lines = {.line = 3},
                            .hierarchical = true}});
  facts.references.push_back(LocalReference{.target = {29, 30}, .range = {44, 45}});
  const LookupId lookup = facts.lookups.add({.name = "f", .candidates = {"p::f"}});
  facts.references.push_back(ExternalReference{.lookup = lookup, .range = {48, 49}});
  facts.words = {"W", "a", "define", "f", "top", "y"};
  facts.macro_words = {"W", "define"};
  return facts;
}

std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> fields;
  for (const std::string_view field : base::split(line, '\t')) fields.emplace_back(field);
  return fields;
}

std::string line_of(const std::vector<std::string>& fields) { return base::join(fields, "\t"); }

TEST(Record, IsWrittenAsStored) {
  const std::string stored = stored_example();
  ASSERT_EQ(fields_of(stored).size(), 103u);
  EXPECT_EQ(encode(example()), stored);
  EXPECT_EQ(decode(stored), example());
  EXPECT_EQ(record_path(stored), base::Path("rtl\\top.sv"));
}

TEST(Record, OfAnEmptyDigestHasEverySection) {
  EXPECT_EQ(encode(FileFacts{.path = base::Path("a\tb")}),
            "a\\tb\tW\t0\tMW\t0\tD\t0\tU\t0\tM\t0\tI\t0\tS\t0\tRX\t0\tL\t0\tR\t0\tIC\t0\t0\t0\t0");
  EXPECT_EQ(record_path("a\\tb\tD"), base::Path("a\tb"));
  EXPECT_EQ(record_path("a\\xb\tD"), std::nullopt);
}

// A record held undecoded is asked for its words as the decoded digest would answer: an escaped name matches as
// written, and the names of other sections are no words.
TEST(Record, TellsWhetherItsWordsHoldAWord) {
  FileFacts facts = example();
  facts.words = {"W", "\\a\\b", "a", "tab\there", "y"};
  const std::optional<std::string> line = encode(facts);
  ASSERT_TRUE(line);
  for (const std::string_view word : {"W", "\\a\\b", "a", "tab\there", "y", "top", "define", "\\a", "D", "", "p::f"}) {
    const bool holds = std::ranges::binary_search(facts.words, word);
    EXPECT_EQ(record_holds_word(*line, word), holds) << word;
    const auto held = HeldFacts::of_record(facts.path, *line);
    EXPECT_EQ(held->holds_word(word), holds) << word;
    EXPECT_EQ(held->facts(), facts);
    EXPECT_EQ(held->holds_word(word), holds) << word << ", decoded";
  }
  EXPECT_EQ(record_holds_word("a.sv\tW\t2\tx", "y"), std::nullopt);
  EXPECT_EQ(record_holds_word("a.sv\tD\t0", "y"), std::nullopt);
}

TEST(Record, KeepsAnEmptyParameterListApartFromNone) {
  FileFacts facts{.path = base::Path("a.sv")};
  facts.defines.push_back({.name = "F", .params = std::vector<std::string>{}, .range = {0, 12}, .name_range = {8, 9}});
  facts.defines.push_back(
      {.name = "G", .params = std::vector<std::string>{"x", "y = 1"}, .kind = vlog_parser::DefineKind::Undef});
  facts.defines.push_back({.name = "H"});
  const std::optional<std::string> line = encode(facts);
  ASSERT_TRUE(line);
  EXPECT_THAT(*line, testing::HasSubstr("\td\tF\t0\t\t0\t12\t8\t9\tu\tG\t2\tx\ty = 1\t"));
  EXPECT_EQ(decode(*line), facts);
}

TEST(Record, KeepsTheIncludesAndImports) {
  FileFacts facts{.path = base::Path("p.sv")};
  facts.inclusions = {
      .included = {"cg.svh", "cg.svh"}, .imported = {"uvm_pkg"}, .declared = {"p", "q"}, .in_class = {"cg.svh"}};
  const std::optional<std::string> line = encode(facts);
  ASSERT_TRUE(line);
  EXPECT_THAT(*line, testing::EndsWith("\tIC\t2\tcg.svh\tcg.svh\t1\tuvm_pkg\t2\tp\tq\t1\tcg.svh"));
  EXPECT_EQ(decode(*line), facts);
}

// A netlist asks the same question for every port of every cell: the line holds it once.
TEST(Record, WritesEachLookupOnce) {
  FileFacts facts{.path = base::Path("n.v")};
  const LookupId cell = facts.lookups.add({.name = "INV", .candidates = {"INV"}});
  const LookupId pin = facts.lookups.add({.name = "A", .candidates = {"INV::A"}, .hierarchical = true});
  for (std::uint32_t at = 0; at < 3; ++at) {
    facts.references.push_back(ExternalReference{.lookup = cell, .range = {10 * at, 10 * at + 3}});
    facts.references.push_back(ExternalReference{.lookup = pin, .range = {10 * at + 5, 10 * at + 6}});
  }
  const std::optional<std::string> line = encode(facts);
  ASSERT_TRUE(line);
  EXPECT_THAT(*line, testing::HasSubstr(
                         "\tL\t2\tINV\t\t1\tINV\tc\tA\t\t1\tINV::A\th\tR\t6\te\t0\t0\t3\te\t1\t5\t6\te\t0\t10\t13\t"));
  EXPECT_EQ(decode(*line), facts);
}

// What a reader accepts beyond what the writer writes.
TEST(Record, ReadsNumbersAndRangesLeniently) {
  const std::vector<std::string> stored = fields_of(stored_example());
  for (const std::string_view count : {"+1", "001"}) {
    std::vector<std::string> fields = stored;
    fields[14] = count;  // of the defines
    EXPECT_EQ(decode(line_of(fields)), example()) << count;
  }
  std::vector<std::string> fields = stored;
  fields[27] = "9", fields[28] = "3";  // the unit's name range
  fields[55] = "0", fields[56] = "5";  // the first member's second range
  const std::optional<FileFacts> read = decode(line_of(fields));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->units[0].name_range, (TextRange{9, 9}));
  EXPECT_EQ(read->members[0].decl.second_range, (TextRange{0, 5}));
}

TEST(Record, KeepsWhetherAUnitsInterfaceIsKnown) {
  FileFacts facts = example();
  facts.units[0].interface_unknown = true;
  const std::optional<std::string> line = encode(facts);
  ASSERT_TRUE(line);
  EXPECT_THAT(*line, testing::HasSubstr("\t3\t9\tx\tM\t"));
  EXPECT_EQ(decode(*line), facts);
}

TEST(Record, KeepsTextsOfAnyCharacters) {
  FileFacts facts = example();
  facts.path = base::Path("r\u00e9gles/\ttop\\.sv");
  facts.units[0].name = "\\t\u00ff ";
  facts.words = {"W", "a", "define", "f", "top", "\u03bb\\", "\u4e2d", "\\x\ty\nz\r"};
  const std::optional<std::string> line = encode(facts);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("\t\\\\x\\ty\\nz\\r\t"), std::string::npos) << *line;
  EXPECT_EQ(decode(*line), facts);
  EXPECT_EQ(record_path(*line), facts.path);
}

struct Damage {
  std::size_t field = 0;
  std::string_view text;
};

TEST(Record, ThatIsDamagedAnywhereDecodesToNothing) {
  const std::vector<std::string> stored = fields_of(stored_example());
  // The last four are bytes that are no UTF-8, in plain and escaped texts and in a number.
  const Damage damages[] = {
      {14, "-5"},        {14, "+"},       {14, ""},        {14, "4294967296"}, {14, " 1"},   {26, "Module"},
      {26, "enum"},      {0, "a\\"},      {15, "D"},       {17, "x"},          {36, "t"},    {23, "u"},
      {45, "c"},         {46, "MW"},      {79, "E"},       {89, "L"},          {82, "f\\q"}, {84, "999"},
      {86, "x"},         {97, "W"},       {96, "-1"},      {96, "4294967296"}, {95, "1"},    {95, "-"},
      {0, "rtl\xff.sv"}, {0, "a\\t\xc3"}, {4, "\xe2\x82"}, {90, "2\xc2\xb9"},
  };
  for (const Damage& damage : damages) {
    std::vector<std::string> fields = stored;
    fields.at(damage.field) = damage.text;
    EXPECT_EQ(decode(line_of(fields)), std::nullopt) << damage.field << " " << damage.text;
  }
  EXPECT_EQ(decode(stored_example() + "\t"), std::nullopt);
  // Cut after any field, the line is short of what its counts promise.
  for (std::size_t kept = 0; kept < stored.size(); ++kept) {
    EXPECT_EQ(decode(line_of({stored.begin(), stored.begin() + kept})), std::nullopt) << kept;
  }
}

}  // namespace
