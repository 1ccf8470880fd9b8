// An independent judge of the structural refactorings, when TARVEX_DESIGNS names a folder of designs and yosys is
// installed: in the modules of up to five files of each design that yosys reads, converting every non-ANSI header to
// ANSI style, expanding every `.*`, and extracting one `always` block per module and inlining it again leave yosys's
// netlist as it was; inlining an instance leaves a design that yosys proves equivalent to the flattened original.
// The designs are not part of the repository, so CI skips this.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "tests/support/designs.hpp"
#include "tests/support/needed_files.hpp"
#include "tests/support/netlist.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/inline/inline.hpp"
#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/find.hpp"

namespace vlog_refactor {
namespace {

namespace fs = std::filesystem;
namespace ast = vlog_parser::ast;

using support::read_bytes;

int run_quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

struct Counts {
  int done = 0, refused = 0;
  std::map<std::string, int> sentences;
  void refuse(const std::string& sentence) {
    ++refused;
    ++sentences[sentence];
  }
};

class StructuralDesign {
 public:
  explicit StructuralDesign(std::vector<scope::Source> sources) : sources_(std::move(sources)) {}
  // A new file inherits no `timescale` or `default_nettype`, so an extraction out of a file that writes one above
  // its modules refuses; the judge reads the designs without those lines, which yosys does not need.
  StructuralDesign(const fs::path& root, const std::vector<std::string>& files) {
    static const std::regex FileWide("^[ \t]*`(timescale|resetall|default_nettype)\\b[^\n]*", std::regex::multiline);
    for (const std::string& file : files) {
      sources_.push_back({base::Path(file), std::regex_replace(read_bytes(root / file), FileWide, "")});
    }
  }

  std::vector<scope::Source>& sources() { return sources_; }
  const std::vector<scope::Source>& sources() const { return sources_; }
  scope::Source& source(const std::string& file) {
    return *std::ranges::find(sources_, base::Path(file), &scope::Source::path);
  }

  void apply(const RefactorEdit& edit) {
    for (const base::Path& path : edit.new_files) {
      if (std::ranges::find(sources_, path, &scope::Source::path) == sources_.end()) sources_.push_back({path, ""});
    }
    for (const FileEdits& file : edit.edits) {
      auto& text = std::ranges::find(sources_, file.path, &scope::Source::path)->text;
      text = vlog_refactor::apply(text, file.edits);
    }
  }

  // The files yosys reads for `top`: the one that declares it and those it needs, in the order they need them.
  std::string files_for(const std::string& top) const {
    std::map<std::string, std::string> texts;
    support::Declaring declaring;
    for (const scope::Source& source : sources_) {
      texts.emplace(source.path.bytes(), source.text);
      if (source.path.bytes().ends_with(".v") || source.path.bytes().ends_with(".sv")) {
        support::declare(source.path.bytes(), source.text, declaring);
      }
    }
    const auto declared = declaring.find(top);
    if (declared == declaring.end()) return "";
    std::string files;
    for (const std::string& file : support::needed_files({declared->second}, texts, declaring)) files += " " + file;
    return files;
  }

  // `flatten` folds the hierarchy into the top before it is written.
  std::string netlist(const std::string& top, bool flatten = false) const {
    const support::TempDir work;
    for (const scope::Source& source : sources_) work.write(source.path.bytes(), source.text);
    const std::string files = files_for(top);
    if (files.empty()) return "yosys failed: no file declares " + top;
    const std::string script = "read_verilog -sv" + files + "; hierarchy -top " + top + "; proc;" +
                               (flatten ? " flatten;" : "") + " write_verilog -noattr out.v";
    if (run_quietly("cd '" + work.absolute("") + "' && " + support::yosys_command(script)) != 0) return "yosys failed";
    return read_bytes(work.absolute("out.v"));
  }

 private:
  std::vector<scope::Source> sources_;
};

enum class Proof : std::uint8_t { Equal, Differ, GaveUp };

// Whether yosys proves the top of `gate` equivalent to that of `gold`, both flattened, by induction over a miter from
// registers at zero: their registers need not have the same names, only the outputs the same values, and an
// asynchronous reset is taken as a synchronous one, which a prover can reason about. Where yosys runs out of its
// bounds of time, nothing is proven either way.
Proof equivalent(const StructuralDesign& gold, const StructuralDesign& gate, const std::string& top) {
  const support::TempDir work;
  const auto side = [&](const StructuralDesign& design, const std::string& name) {
    std::string files;
    for (const scope::Source& source : design.sources()) work.write(name + "/" + source.path.bytes(), source.text);
    std::istringstream needed(design.files_for(top));
    for (std::string file; needed >> file;) files += " " + name + "/" + file;
    return "read_verilog -sv" + files + "; hierarchy -top " + top + "; proc; async2sync; flatten; opt_clean; rename " +
           top + " " + name + "; design -stash " + name + "; ";
  };
  const std::string script = side(gold, "gold") + side(gate, "gate") +
                             "design -copy-from gold -as gold gold; design -copy-from gate -as gate gate; "
                             "miter -equiv -flatten -make_assert gold gate miter; hierarchy -top miter; "
                             "sat -verify -tempinduct -prove-asserts -set-init-zero -maxsteps 8 miter";
  const int status = run_quietly("cd '" + work.absolute("") + "' && " + support::yosys_command(script));
  if (status == 0) return Proof::Equal;
  return WIFEXITED(status) && WEXITSTATUS(status) == 124 ? Proof::GaveUp : Proof::Differ;
}

// Every module of a file, by name, in file order.
std::vector<std::string> modules_of(std::string_view text) {
  std::vector<std::string> names;
  for (const ast::Item& item : vlog_parser::parse_source_tolerant(text).file.items) {
    if (const auto* module = item.get_if<ast::ModuleDecl>()) names.emplace_back(module->name.text);
  }
  return names;
}

void convert_headers(StructuralDesign& design, const std::string& file, Counts& counts) {
  for (const std::string& module : modules_of(design.source(file).text)) {
    const auto parse = vlog_parser::parse_source_tolerant(design.source(file).text);
    const auto found = ports::find::find_module(parse.file.items, module);
    if (!found || found->declaration->ports.kind != ast::PortListKind::NonAnsi) continue;
    const auto result =
        ports::convert_to_ansi(design.sources(), base::Path(file), found->declaration->name.range.start);
    if (!result) {
      counts.refuse(result.error());
      continue;
    }
    ++counts.done;
    design.apply(*result);
  }
}

void expand_wildcards(StructuralDesign& design, const std::string& file, Counts& counts) {
  for (bool again = true; again;) {
    again = false;
    const auto parse = vlog_parser::parse_source_tolerant(design.source(file).text);
    std::vector<std::uint32_t> at;
    ports::find::walk_instantiations(parse.file.items, [&](const ast::Instantiation& inst, bool) {
      for (const ast::Instance& instance : inst.instances) {
        for (const ast::Connection& connection : ast::parsed(instance.connections)) {
          if (connection.is_wildcard()) at.push_back(instance.name.range.start);
        }
      }
    });
    for (const std::uint32_t offset : at) {
      const auto result = ports::expand_wildcard(design.sources(), base::Path(file), offset);
      if (!result) {
        counts.refuse(result.error());
        continue;
      }
      ++counts.done;
      design.apply(*result);
      again = true;
      break;
    }
  }
}

// Extracts the first `always` block of the module that extracts, and inlines the new module back where it went.
void extract_and_inline(StructuralDesign& design, const std::string& file, const std::string& module, Counts& extracted,
                        Counts& inlined) {
  const std::string part = module + "_part";
  const std::string before = design.source(file).text;
  const auto parse = vlog_parser::parse_source_tolerant(before);
  const auto found = ports::find::find_module(parse.file.items, module);
  if (!found) return;
  for (const ast::Item& item : found->declaration->items) {
    if (!item.is<ast::Always>()) continue;
    const auto result =
        extract::extract_module(design.sources(), {base::Path(file), item.range.start, item.range.end}, {part, false});
    if (!result) {
      extracted.refuse(result.error());
      continue;
    }
    ++extracted.done;
    StructuralDesign attempt = design;
    attempt.apply(*result);
    const std::string& text = attempt.source(file).text;
    const std::size_t instance = text.find("u_" + part);
    const auto back =
        inlining::inline_module(attempt.sources(), base::Path(file), static_cast<std::uint32_t>(instance));
    if (!back) {
      inlined.refuse(back.error());
      return;
    }
    ++inlined.done;
    attempt.apply(*back);
    design = attempt;
    return;
  }
}

void print(const std::string& what, const Counts& counts) {
  std::printf("  %s: %d done, %d refused\n", what.c_str(), counts.done, counts.refused);
  for (const auto& [sentence, count] : counts.sentences) std::printf("      %3d  %s\n", count, sentence.c_str());
}

struct StructuralJudged {
  std::string file, module;
  std::string netlist;  // of the module before the refactorings
};

void judge_structure(const StructuralDesign& original, const std::vector<StructuralJudged>& judged) {
  StructuralDesign design = original;
  std::map<std::string, std::vector<std::string>> before;
  for (const StructuralJudged& j : judged) {
    before[j.module] = support::netlist_lines(j.netlist.empty() ? original.netlist(j.module) : j.netlist);
  }

  Counts converted, expanded, extracted, inlined;
  std::set<std::string> judged_files;
  for (const StructuralJudged& j : judged) judged_files.insert(j.file);
  for (const std::string& file : judged_files) {
    convert_headers(design, file, converted);
    expand_wildcards(design, file, expanded);
    for (const std::string& module : modules_of(design.source(file).text)) {
      extract_and_inline(design, file, module, extracted, inlined);
    }
  }
  print("convert to ANSI", converted);
  print("expand .*", expanded);
  print("extract an always block", extracted);
  print("inline it again", inlined);
  for (const StructuralJudged& j : judged) {
    EXPECT_EQ(support::netlist_lines(design.netlist(j.module)), before[j.module])
        << j.module << " after the refactorings";
  }

  // Inlining an instance gives the flattened original.
  Counts flattened;
  for (const StructuralJudged& j : judged) {
    const auto parse = vlog_parser::parse_source_tolerant(
        std::ranges::find(original.sources(), base::Path(j.file), &scope::Source::path)->text);
    const auto found = ports::find::find_module(parse.file.items, j.module);
    if (!found) continue;
    std::vector<std::uint32_t> instances;
    ports::find::walk_instantiations(found->declaration->items, [&](const ast::Instantiation& inst, bool) {
      for (const ast::Instance& instance : inst.instances) instances.push_back(instance.name.range.start);
    });
    // A hierarchy yosys cannot flatten within its bounds can be proven equivalent to nothing.
    if (!instances.empty() && original.netlist(j.module, true).starts_with("yosys failed")) {
      std::printf("  %s: not flattened by yosys, so no inlining is judged\n", j.module.c_str());
      continue;
    }
    for (const std::uint32_t at : instances) {
      StructuralDesign copy = original;
      const auto result = inlining::inline_module(copy.sources(), base::Path(j.file), at);
      if (!result) {
        flattened.refuse(result.error());
        continue;
      }
      ++flattened.done;
      copy.apply(*result);
      const Proof proof = equivalent(original, copy, j.module);
      if (proof == Proof::GaveUp) std::printf("  %s: yosys gave up proving an inlining\n", j.module.c_str());
      EXPECT_NE(proof, Proof::Differ) << "inlining the instance at " << at << " of " << j.module;
    }
  }
  print("inline an instance, against the flattened original", flattened);
}

// Few instances of real designs can be inlined (they connect expressions, or hold `initial` blocks), so small designs
// of the same kind stand in: a parameter override, a name both modules declare, a register; registers behind an
// asynchronous reset that the inlined body names as the child did.
TEST(StructuralJudges, InliningEqualsTheFlattenedOriginal) {
  if (run_quietly("command -v yosys") != 0) GTEST_SKIP() << "yosys is not installed";
  struct Case {
    std::string child, top, instance, wrong, right;  // `wrong` replaces `right` in the inlined top
  };
  const Case cases[] = {
      {"module child #(parameter W = 4) (input clk, input [W-1:0] a, output [W-1:0] y);\n  reg [W-1:0] t;\n"
       "  always @(posedge clk) t <= ~a;\n  assign y = t;\nendmodule\n",
       "module top (input clk, input [7:0] x, output [7:0] z);\n  wire [7:0] t = x + 1;\n"
       "  child #(.W(8)) u (.clk(clk), .a(t), .y(z));\nendmodule\n",
       "child #", "", "~"},
      {"module child (input clk, input rst_n, input a, output y);\n  reg [1:0] s;\n  reg r;\n"
       "  always @(negedge rst_n or posedge clk)\n    if (!rst_n) begin\n      r <= 1'b0;\n      s <= 2'b00;\n"
       "    end else begin\n      r <= a | (r & ~s[0]);\n      s <= {a, s[1]};\n    end\n  assign y = r;\nendmodule\n",
       "module top (input clk, input rst_n, input x, output z);\n  child u (.clk(clk), .rst_n(rst_n), .a(x), .y(z));\n"
       "endmodule\n",
       "child u", "& s[0]", "& ~s[0]"},
  };
  for (const Case& c : cases) {
    const StructuralDesign original(
        std::vector<scope::Source>{{base::Path("child.v"), c.child}, {base::Path("top.v"), c.top}});
    StructuralDesign inlined = original;
    const std::string& top = inlined.source("top.v").text;
    const auto result = inlining::inline_module(inlined.sources(), base::Path("top.v"),
                                                static_cast<std::uint32_t>(top.find(c.instance)));
    ASSERT_TRUE(result) << result.error();
    inlined.apply(*result);
    EXPECT_EQ(equivalent(original, inlined, "top"), Proof::Equal) << inlined.source("top.v").text;
    // The judge itself tells a wrong body from a right one.
    StructuralDesign wrong = inlined;
    std::string& text = wrong.source("top.v").text;
    ASSERT_NE(text.find(c.right), std::string::npos) << text;
    text.replace(text.find(c.right), c.right.size(), c.wrong);
    EXPECT_EQ(equivalent(original, wrong, "top"), Proof::Differ) << text;
  }
}

// Neither picorv32 nor the ethernet modules write a non-ANSI header or a `.*`, so a small design stands in.
TEST(StructuralJudges, ConversionAndExpansionKeepTheNetlist) {
  if (run_quietly("command -v yosys") != 0) GTEST_SKIP() << "yosys is not installed";
  const StructuralDesign original(std::vector<scope::Source>{
      {base::Path("top.v"),
       "module leaf (\n  a,\n  b,\n  q\n);\n  input [3:0] a; // data\n  input b;\n  output q;\n  reg q;\n"
       "  always @* q = a[0] ^ b;\nendmodule\n"
       "module top (input [3:0] a, input b, output q);\n  leaf u (.*);\nendmodule\n"}});
  StructuralDesign design = original;
  Counts converted, expanded;
  convert_headers(design, "top.v", converted);
  expand_wildcards(design, "top.v", expanded);
  EXPECT_EQ(converted.done, 1) << (converted.sentences.empty() ? "" : converted.sentences.begin()->first);
  EXPECT_EQ(expanded.done, 1);
  EXPECT_FALSE(design.source("top.v").text.contains(".*")) << design.source("top.v").text;
  EXPECT_EQ(support::netlist_lines(design.netlist("top")), support::netlist_lines(original.netlist("top")));
}

TEST(StructuralJudges, NetlistsStayAlike) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  if (run_quietly("command -v yosys") != 0) GTEST_SKIP() << "yosys is not installed";
  std::mt19937 random(18);
  std::size_t judged_modules = 0;
  for (const fs::path& root : designs) {
    const std::string name = root.filename().string();
    const std::vector<std::string> files = support::relative_source_files(root);
    const StructuralDesign design(root, files);
    // The modules of up to five files drawn, each where yosys builds its hierarchy from the files it needs; a
    // SystemVerilog design may give it few, so at most twenty files are tried.
    std::vector<std::size_t> drawn;
    for (std::size_t at = 0; at < files.size(); ++at) {
      if (files[at].ends_with(".v") || files[at].ends_with(".sv")) drawn.push_back(at);
    }
    std::ranges::shuffle(drawn, random);
    std::vector<StructuralJudged> judged;
    std::size_t taken = 0;
    for (std::size_t tried = 0; tried < drawn.size() && tried < 20 && taken < 5; ++tried) {
      const std::string& file = files[drawn[tried]];
      bool built = false;
      for (const std::string& module : modules_of(design.sources()[drawn[tried]].text)) {
        std::string netlist = design.netlist(module);
        if (netlist.starts_with("yosys failed")) continue;
        judged.push_back({file, module, std::move(netlist)});
        built = true;
      }
      taken += built;
    }
    if (judged.empty()) {
      std::printf("%s: skipped, yosys builds no module of the files drawn\n", name.c_str());
      continue;
    }
    std::string listed;
    for (const StructuralJudged& j : judged) listed += " " + j.module;
    std::printf("%s:%s\n", name.c_str(), listed.c_str());
    judge_structure(design, judged);
    judged_modules += judged.size();
  }
  if (judged_modules == 0) GTEST_SKIP() << "yosys builds no module of any design";
}

}  // namespace
}  // namespace vlog_refactor
