// The structural refactorings as the servers ask for them: each kind reaches its refactoring on the sources given,
// and reads what the caller already knows of the files.
#include <gmock/gmock.h>

#include "tests/vlog_refactor/project.hpp"
#include "vlog_refactor/drive/structural.hpp"

namespace vlog_refactor {
namespace {

using drive::PortChange;
using testing::Project;
using testing::sentences;

// Knows nothing, but counts the files it was asked about.
class Asked final : public scope::KnownFacts {
 public:
  std::optional<vlog_semantic::workspace::FileFacts> facts_for(const base::Path&, std::string_view) override {
    ++count;
    return std::nullopt;
  }
  int count = 0;
};

// The offset of the first spelling of `word`.
std::uint32_t in(const std::string& text, std::string_view word) { return static_cast<std::uint32_t>(text.find(word)); }

const std::string NonAnsiLeaf = "module leaf(a, y, z);\n  input a, z;\n  output y;\n  assign y = a;\nendmodule\n";

TEST(DriveStructural, EachRefactoringRunsOnTheSourcesGiven) {
  const std::string wildcard = "module top;\n  wire a, y, z;\n  leaf u(.*);\nendmodule\n";
  const std::string Ansi = "module leaf(input a, z, output y);\n  assign y = a;\nendmodule\n";
  const std::string partial = "module top;\n  wire a, y;\n  leaf u(.a(a), .y(y));\nendmodule\n";
  struct Case {
    std::string_view what;
    std::string leaf, top;
    drive::Refactoring refactoring;
    std::string file;
    std::string after;
  };
  const Case cases[] = {
      {"remove", NonAnsiLeaf, wildcard,
       PortChange{.kind = PortChange::Kind::Remove, .path = base::Path("leaf.sv"), .offset = in(NonAnsiLeaf, "z)")},
       "leaf.sv", "module leaf(a, y);\n  input a;\n  output y;\n  assign y = a;\nendmodule\n"},
      {"connect", NonAnsiLeaf, partial,
       PortChange{.kind = PortChange::Kind::Propagate, .path = base::Path("top.sv"), .offset = in(partial, "u(")},
       "top.sv", "module top;\n  wire a, y;\n  leaf u(.a(a), .y(y), .z(/* TODO: connect */));\nendmodule\n"},
      {"expand", NonAnsiLeaf, wildcard,
       PortChange{.kind = PortChange::Kind::ExpandWildcard, .path = base::Path("top.sv"), .offset = in(wildcard, "u(")},
       "top.sv", "module top;\n  wire a, y, z;\n  leaf u(.a(a), .y(y), .z(z));\nendmodule\n"},
      {"convert", NonAnsiLeaf, wildcard,
       PortChange{
           .kind = PortChange::Kind::ConvertToAnsi, .path = base::Path("leaf.sv"), .offset = in(NonAnsiLeaf, "leaf")},
       "leaf.sv", "module leaf(input a, output y, input z);\n  assign y = a;\nendmodule\n"},
      {"add", NonAnsiLeaf, wildcard, drive::AddPort{.module = ports::find::Named{"leaf"}, .declaration = "input b"},
       "leaf.sv", "module leaf(a, y, z, b);\n  input a, z;\n  output y;\n  input b;\n  assign y = a;\nendmodule\n"},
      {"inline", Ansi, partial, drive::Inline{.path = base::Path("top.sv"), .offset = in(partial, "u(")}, "top.sv",
       "module top;\n  wire a, y;\n  assign y = a;\nendmodule\n"},
      {"extract", NonAnsiLeaf, wildcard,
       drive::Extract{.selection = {.path = base::Path("leaf.sv"),
                                    .start = in(NonAnsiLeaf, "assign"),
                                    .end = static_cast<std::uint32_t>(NonAnsiLeaf.find("endmodule"))},
                      .options = {.name = "part", .same_file = true}},
       "leaf.sv",
       "module leaf(a, y, z);\n  input a, z;\n  output y;\n  part u_part (\n    .a(a),\n    .y(y)\n  );\nendmodule\n\n"
       "module part (\n  input a,\n  output y\n);\n  assign y = a;\nendmodule\n\n"},
  };
  for (const Case& c : cases) {
    const Project project{{"leaf.sv", c.leaf}, {"top.sv", c.top}};
    Asked known;
    const auto edit = drive::refactor({.sources = project.sources, .refactoring = c.refactoring, .known = &known});
    ASSERT_TRUE(edit) << c.what << ": " << edit.error();
    const std::string after = project.applied(*edit).at(c.file);
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_GT(known.count, 0) << c.what << " did not read what the caller knows";
  }
}

struct Place {
  std::string file;
  std::vector<std::uint32_t> lines;

  friend bool operator==(const Place&, const Place&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Place& place) {
    out << place.file << ":";
    for (const std::uint32_t line : place.lines) out << " " << line;
    return out;
  }
};

// Each note of a port refactoring says the file and lines its sentence names, so a caller can list them.
TEST(DriveStructural, PortNotesNameTheirFileAndLines) {
  const std::string leaf = "module leaf(input a, input b);\nendmodule\n";
  const std::string top =
      "module top;\n  wire a;\n  leaf u0(.a(a), .b(a & a));\n  leaf u1(.*);\n  leaf u2(.a(a));\n  leaf u3();\n"
      "  leaf u4(.a(a));\nendmodule\n";
  const Project project{{"leaf.sv", leaf}, {"top.sv", top}};
  // Removing `b`, adding `c` and connecting `u2`'s missing port.
  const std::pair<drive::Refactoring, std::vector<Place>> cases[] = {
      {PortChange{.kind = PortChange::Kind::Remove, .path = base::Path("leaf.sv"), .offset = in(leaf, "b)")},
       {{"top.sv", {3}}, {"top.sv", {4}}}},
      {drive::AddPort{.module = ports::find::Named{"leaf"}, .declaration = "input c"},
       {{"top.sv", {6}}, {"top.sv", {3, 4, 5, 7}}}},
      {PortChange{.kind = PortChange::Kind::Propagate, .path = base::Path("top.sv"), .offset = in(top, "u2")},
       {{"top.sv", {5}}}},
  };
  for (const auto& [refactoring, expected] : cases) {
    const auto edit = drive::refactor({.sources = project.sources, .refactoring = refactoring});
    ASSERT_TRUE(edit) << edit.error();
    std::vector<Place> places;
    for (const Warning& warning : edit->warnings) {
      EXPECT_EQ(warning.kind, Warning::Kind::Ports) << warning.sentence;
      places.push_back({warning.file.display(), warning.lines});
    }
    EXPECT_EQ(places, expected) << ::testing::PrintToString(sentences(edit->warnings));
  }
}

}  // namespace
}  // namespace vlog_refactor
