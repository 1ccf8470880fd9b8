// Whole designs, when TARVEX_DESIGNS names a directory of them (one design per subdirectory): at modules drawn at
// random from each design, every structural refactoring that applies is tried once, at a place drawn at random, and
// the conversion to ANSI at modules drawn from those with a non-ANSI header. Each outcome must be a refusal, or
// edits that, applied, parse at least as well, lose no comment, and elaborate with Icarus Verilog wherever the
// edited file, with what it needs of its design, elaborated before them; a template is elaborated inside a module of
// its own. The counts of each kind are printed: tried, written, refused, and of those written how many elaborate,
// how many could not be judged, and how many do not elaborate. The designs are not part of the repository, so CI
// skips this. TARVEX_STRUCTURAL_SAMPLES sets how many modules of each design are tried, TARVEX_STRUCTURAL_SEED the
// draw.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tests/support/designs.hpp"
#include "tests/support/icarus.hpp"
#include "tests/support/needed_files.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/extract/extract.hpp"
#include "vlog_refactor/imports.hpp"
#include "vlog_refactor/inline/inline.hpp"
#include "vlog_refactor/instantiate.hpp"
#include "vlog_refactor/ports/add.hpp"
#include "vlog_refactor/ports/ansi.hpp"
#include "vlog_refactor/ports/expand.hpp"
#include "vlog_refactor/ports/find.hpp"
#include "vlog_refactor/ports/propagate.hpp"
#include "vlog_refactor/ports/remove.hpp"

namespace vlog_refactor {
namespace {

namespace fs = std::filesystem;
namespace ast = vlog_parser::ast;

std::vector<scope::Source> read_design(const fs::path& root) {
  std::vector<scope::Source> sources;
  for (const fs::path& path : support::source_files(root)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (base::is_valid_utf8(bytes.str())) sources.push_back({base::Path(path.string()), bytes.str()});
  }
  return sources;
}

std::map<std::string, int> comments_of(std::string_view text) {
  std::map<std::string, int> counts;
  const auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return counts;
  for (const vlog_parser::Token& token : *tokens) {
    for (const vlog_parser::Comment& comment : tokens->leading(token)) ++counts[std::string(comment.text)];
    if (const vlog_parser::Comment* trailing = tokens->trailing(token)) ++counts[std::string(trailing->text)];
  }
  return counts;
}

struct Tally {
  int done = 0;
  std::map<std::string, int> refused;  // by sentence, its quoted names blanked
  int elaborated = 0, unjudged = 0;    // of those done: judged and elaborating, or not elaborating before either
  std::vector<std::string> broken;     // what was done but does not elaborate
};

bool compiled(const base::Path& path) {
  const std::string& bytes = path.bytes();
  return bytes.ends_with(".v") || bytes.ends_with(".sv");
}

// Whether `text` spells `word` as a whole word.
bool names(std::string_view text, std::string_view word) {
  const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end]))) return true;
  }
  return false;
}

// Icarus Verilog's judgement of what a result leaves. Each file the result edits is elaborated with what it needs
// from the whole design (the files declaring the modules, interfaces and packages it names, and theirs in turn),
// first as it was and then as the result leaves it, beside the files the result creates; where it did not
// elaborate before, the result is not judged there. The files are copied below a folder of their own under their
// paths in the design, and their includes are searched for in the design's folders.
class Icarus {
 public:
  enum class Verdict : std::uint8_t { Elaborates, Broken, Unjudged };

  Icarus(const fs::path& root, std::span<const scope::Source> design) : root_(root) {
    // `include "common_cells/registers.svh"` names a file below a folder that holds no source of its own.
    std::set<std::string> folders;
    for (const scope::Source& source : design) {
      for (fs::path folder = fs::path(source.path.bytes()).parent_path();
           folder.string().size() >= root.string().size(); folder = folder.parent_path()) {
        if (!folders.insert(folder.string()).second) break;
      }
      texts_.emplace(source.path.bytes(), source.text);
      if (compiled(source.path)) support::declare(source.path.bytes(), source.text, declaring_);
    }
    includes_.assign(folders.begin(), folders.end());
  }

  // The modules elaborated as roots before and after, where not every module that nothing instantiates is one: a
  // template of a module is judged only where that module elaborated as a root before (one that Icarus never sees,
  // declared in an `ifdef arm that is not taken, says nothing of the template), and then with the probe as the only
  // root after, since the files the module needs may declare other modules that elaborate only where instantiated.
  struct Roots {
    std::string before, after;
  };

  // `after` holds the files the result edits or creates, as it leaves them; `edited` names them.
  Verdict judge(const std::vector<scope::Source>& after, const std::vector<base::Path>& edited, std::string& messages,
                const Roots& roots = {}) {
    std::map<std::string, std::string> texts = texts_;
    support::Declaring declaring = declaring_;
    std::vector<std::string> created;
    for (const scope::Source& source : after) {
      if (!texts_.contains(source.path.bytes()) && compiled(source.path)) created.push_back(source.path.bytes());
      texts[source.path.bytes()] = source.text;
    }
    // What the result declares anew, and what it no longer declares, decide what the files after it need.
    for (auto at = declaring.begin(); at != declaring.end();) {
      at = std::ranges::find(after, at->second, [](const scope::Source& s) { return s.path.bytes(); }) != after.end()
               ? declaring.erase(at)
               : std::next(at);
    }
    for (const scope::Source& source : after) {
      if (compiled(source.path)) support::declare(source.path.bytes(), source.text, declaring);
    }
    // A name the edited files declare means theirs, as in the files they were read with before: the template of a
    // module two files declare names the one it was made from.
    for (const base::Path& file : edited) {
      const auto text = texts.find(file.bytes());
      if (compiled(file) && text != texts.end()) support::declare(file.bytes(), text->second, declaring, false);
    }
    bool judged = false;
    for (const base::Path& file : edited) {
      if (!compiled(file) || std::ranges::find(created, file.bytes()) != created.end()) continue;
      if (!elaborates_before(support::needed_files({file.bytes()}, texts_, declaring_), roots.before)) continue;
      judged = true;
      std::vector<std::string> seeds = created;
      seeds.push_back(file.bytes());
      if (!run(texts, support::needed_files(seeds, texts, declaring), messages, roots.after)) return Verdict::Broken;
    }
    return judged ? Verdict::Elaborates : Verdict::Unjudged;
  }

 private:
  bool elaborates_before(const std::vector<std::string>& files, const std::string& root) {
    std::string key = root + "\n";
    for (const std::string& file : files) key += file + "\n";
    if (const auto known = before_.find(key); known != before_.end()) return known->second;
    std::string ignored;
    return before_[key] = run(texts_, files, ignored, root);
  }

  bool run(const std::map<std::string, std::string>& texts, const std::vector<std::string>& files,
           std::string& messages, const std::string& root = "") const {
    const support::TempDir work;
    const auto relative = [&](const std::string& path) { return fs::path(path).lexically_relative(root_).string(); };
    // Every file is copied, since an included one may be a `.sv` too.
    for (const auto& [path, text] : texts) {
      const std::string below = relative(path);
      if (!below.empty() && !below.starts_with("..")) work.write(below, text);
    }
    std::vector<std::string> given;
    for (const std::string& file : files) given.push_back(relative(file));
    std::vector<std::string> includes;
    for (const std::string& folder : includes_) {
      const std::string below = relative(folder);
      includes.push_back(work.absolute(below == "." ? "" : below));
    }
    const support::Elaboration judged = support::elaborate(work.absolute(""), given, root, includes);
    // The first error, or the first line where none says so.
    const std::size_t error = judged.messages.find("error");
    const std::size_t line = error == std::string::npos ? 0 : judged.messages.rfind('\n', error) + 1;
    messages = judged.messages.substr(line, judged.messages.find('\n', line) - line);
    return judged.ok;
  }

  fs::path root_;
  std::vector<std::string> includes_;
  std::map<std::string, std::string> texts_;  // the design's files as they are, by path
  support::Declaring declaring_;              // by module, interface or package name, its file
  std::map<std::string, bool> before_;
};

class Judge {
 public:
  explicit Judge(Icarus& icarus) : icarus_(icarus) {}

  // `copies` for an operation that writes comments of another file into the edited one.
  void judge(const std::string& operation, std::span<const scope::Source> sources,
             const base::Result<RefactorEdit>& outcome, bool copies = false) {
    Tally& tally = tallies_[operation];
    if (!outcome) {
      static const std::regex quoted("`[^`]*`");
      static const std::regex place("[^ (]+\\.s?vh?(:[0-9]+(, [0-9]+)*)?");
      ++tally.refused[std::regex_replace(std::regex_replace(outcome.error(), quoted, "`…`"), place, "F")];
      return;
    }
    ++tally.done;
    for (const FileEdits& file : outcome->edits) {
      const auto source = std::ranges::find(sources, file.path, &scope::Source::path);
      ASSERT_NE(source, sources.end()) << operation;
      const std::string after = vlog_refactor::apply(source->text, file.edits);
      const std::size_t before_diagnostics = vlog_parser::parse_source_tolerant(source->text).diagnostics.size();
      EXPECT_LE(vlog_parser::parse_source_tolerant(after).diagnostics.size(), before_diagnostics)
          << operation << " in " << file.path.display();
      const auto old_comments = comments_of(source->text);
      auto new_comments = comments_of(after);
      // The placeholder of a connection nothing could be found for is the refactoring's own.
      new_comments.erase("/* TODO: connect */");
      for (const auto& [comment, count] : old_comments) {
        const auto found = new_comments.find(comment);
        EXPECT_TRUE(found != new_comments.end() && found->second >= count)
            << operation << " lost " << comment << " in " << file.path.display();
      }
      if (!copies) {
        EXPECT_EQ(old_comments, new_comments) << operation << " in " << file.path.display();
      }
    }
    elaborate(operation, sources, *outcome);
  }

  // A move carries comments out of one file into another: each file parses at least as well, and the comments of
  // all files together are kept, each exactly as often.
  void judge_move(const std::string& operation, std::span<const scope::Source> given,
                  const base::Result<RefactorEdit>& outcome) {
    Tally& tally = tallies_[operation];
    if (!outcome) {
      static const std::regex quoted("`[^`]*`");
      static const std::regex place("[^ (]+\\.s?vh?(:[0-9]+(, [0-9]+)*)?");
      ++tally.refused[std::regex_replace(std::regex_replace(outcome.error(), quoted, "`…`"), place, "F")];
      return;
    }
    ++tally.done;
    std::vector<scope::Source> sources(given.begin(), given.end());
    for (const base::Path& path : outcome->new_files) {
      if (std::ranges::find(sources, path, &scope::Source::path) == sources.end()) sources.push_back({path, ""});
    }
    std::map<std::string, int> before, after;
    for (const scope::Source& source : sources) {
      std::string edited = source.text;
      const auto file = std::ranges::find(outcome->edits, source.path, &FileEdits::path);
      if (file != outcome->edits.end()) {
        edited = vlog_refactor::apply(source.text, file->edits);
        EXPECT_LE(vlog_parser::parse_source_tolerant(edited).diagnostics.size(),
                  vlog_parser::parse_source_tolerant(source.text).diagnostics.size())
            << operation << " in " << source.path.display();
      }
      for (const auto& [comment, count] : comments_of(source.text)) before[comment] += count;
      for (const auto& [comment, count] : comments_of(edited)) after[comment] += count;
    }
    EXPECT_EQ(before, after) << operation;
    elaborate(operation, given, *outcome);
  }

  // A template is shown, not written: it is judged inside a module of its own, in a file beside the module's, where
  // each connection names a net of the port's name that the module around it gets implicitly.
  void judge_template(const base::Path& file, const base::Result<instantiate::InstantiationPlan>& plan) {
    if (!plan) {
      judge("template", {}, base::fail(plan.error()));
      return;
    }
    ++tallies_["template"].done;
    // A template of a module with `ifdef arms in its lists names the entries of every arm, and says so.
    if (!plan->warnings.empty()) {
      ++tallies_["template"].unjudged;
      return;
    }
    // A default that names another of the module's parameters means something inside that module only, so the
    // probe leaves that parameter to its default: `.B()`.
    const auto value = [&](std::size_t slot, std::string_view text) -> std::string {
      if (slot > plan->params.size()) return std::string(text);
      for (const instantiate::PlanParam& param : plan->params) {
        if (names(text, param.name)) return "";
      }
      return std::string(text);
    };
    // The probe is written in the language of the module's file, which Icarus reads in that language's generation:
    // a Verilog file may name a net `bit`.
    const std::string extension = file.bytes().ends_with(".v") ? ".v" : ".sv";
    const base::Path probe((fs::path(file.bytes()).parent_path() / ("tarvex_probe_template" + extension)).string());
    const std::string text = "`default_nettype wire\nmodule tarvex_probe_template;\n" +
                             plan->render_with({"  ", "  "}, value) + "\nendmodule\n";
    tally("template", {{probe, text}}, {file, probe}, {plan->module_name, "tarvex_probe_template"});
  }

  const Tally& tally_of(const std::string& operation) { return tallies_[operation]; }

  // Per kind: tried, written, refused, and of those written how many elaborate, how many could not be judged
  // because the files did not elaborate before the edit either, and how many do not elaborate (0 wanted).
  void report(const std::string& design) const {
    for (const auto& [operation, tally] : tallies_) {
      int refused = 0;
      for (const auto& [sentence, count] : tally.refused) refused += count;
      std::printf(
          "%s %s: %d tried, %d written, %d refused; of those written %d elaborate, %d not judged, %zu written but "
          "not elaborating\n",
          design.c_str(), operation.c_str(), tally.done + refused, tally.done, refused, tally.elaborated,
          tally.unjudged, tally.broken.size());
      for (const auto& [sentence, count] : tally.refused) std::printf("    %5d  %s\n", count, sentence.c_str());
      for (const std::string& broken : tally.broken) std::printf("    not elaborating: %s\n", broken.c_str());
    }
  }

 private:
  void elaborate(const std::string& operation, std::span<const scope::Source> given, const RefactorEdit& edit) {
    std::vector<scope::Source> after;
    std::vector<base::Path> edited;
    for (const FileEdits& file : edit.edits) {
      const auto source = std::ranges::find(given, file.path, &scope::Source::path);
      after.push_back({file.path, vlog_refactor::apply(source == given.end() ? "" : source->text, file.edits)});
      edited.push_back(file.path);
    }
    tally(operation, after, edited);
  }

  void tally(const std::string& operation, const std::vector<scope::Source>& after,
             const std::vector<base::Path>& edited, const Icarus::Roots& roots = {}) {
    Tally& tally = tallies_[operation];
    std::string messages;
    switch (icarus_.judge(after, edited, messages, roots)) {
      case Icarus::Verdict::Elaborates:
        ++tally.elaborated;
        break;
      case Icarus::Verdict::Unjudged:
        ++tally.unjudged;
        break;
      case Icarus::Verdict::Broken:
        tally.broken.push_back((edited.empty() ? std::string("?") : edited.front().display()) + ": " + messages);
        ADD_FAILURE() << operation << " writes what Icarus Verilog does not elaborate: " << tally.broken.back();
        break;
    }
  }

  Icarus& icarus_;
  std::map<std::string, Tally> tallies_;
};

// The files a refactoring of this module needs: those that spell its name, and every package.
std::vector<scope::Source> scope_for(std::span<const scope::Source> design, std::string_view module) {
  std::vector<scope::Source> sources;
  for (const scope::Source& source : design) {
    if (source.text.contains(module) || source.text.contains("package")) sources.push_back(source);
  }
  return sources;
}

// One element of a list drawn at random, or none of an empty list.
template <typename T>
std::optional<T> drawn(const std::vector<T>& all, std::mt19937& draw) {
  if (all.empty()) return std::nullopt;
  return all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(draw)];
}

// The first declaration of each module name in the design, in path order.
using Declared = std::map<std::string, const ast::ModuleDecl*, std::less<>>;

void try_module(Judge& judge, std::span<const scope::Source> design, const Declared& declared,
                const scope::Source& file, const ast::ModuleDecl& module, std::mt19937& draw) {
  const std::string name(module.name.text);
  const std::vector<scope::Source> sources = scope_for(design, name);
  static const char* const added[] = {"input tarvex_probe_en", "output logic [3:0] tarvex_probe_q",
                                      "input wire [7:0] tarvex_probe_d", "output reg tarvex_probe_r"};
  judge.judge("add port", sources,
              ports::add_port(sources, ports::find::Named{name},
                              added[std::uniform_int_distribution<std::size_t>(0, std::size(added) - 1)(draw)]));
  if (const auto port = drawn(ports::find::declared_ports(module.ports), draw)) {
    judge.judge("remove port", sources, ports::remove_port(sources, file.path, port->range.start));
  }
  const auto organized = imports::organize(sources, file.path, module.name.range.start);
  judge.judge("organize imports", sources,
              organized ? base::Result<RefactorEdit>(organized->edit) : base::fail(organized.error()));
  const auto plan = instantiate::instantiation_plan(name, file.text);
  judge.judge_template(file.path, plan);
  std::vector<const ast::Item*> movable;
  for (const ast::Item& item : module.items) {
    if (item.is<ast::Always, ast::Instantiation, ast::ContAssign>()) movable.push_back(&item);
  }
  if (const auto chosen = drawn(movable, draw)) {
    const ast::Item& item = **chosen;
    const std::string operation = item.is<ast::Always>()          ? "extract an always block"
                                  : item.is<ast::Instantiation>() ? "extract an instance"
                                                                  : "extract an assign";
    std::vector<scope::Source> around = sources;
    if (const auto* instantiation = item.get_if<ast::Instantiation>()) {
      for (const scope::Source& source : scope_for(design, instantiation->module_name.text)) {
        if (std::ranges::find(around, source.path, &scope::Source::path) == around.end()) around.push_back(source);
      }
    }
    judge.judge_move(
        operation, around,
        extract::extract_module(around, {file.path, item.range.start, item.range.end}, {"tarvex_probe_part", false}));
  }
  struct Placed {
    std::string module;
    std::uint32_t at = 0;
    bool wildcard = false;
    bool incomplete = false;  // connects by name, without `.*`, and leaves a port of its module out
  };
  std::vector<Placed> instances;
  ports::find::walk_instantiations(module.items, [&](const ast::Instantiation& instantiation, bool) {
    for (const ast::Instance& instance : instantiation.instances) {
      bool wildcard = false;
      for (const ast::Connection& connection : ast::parsed(instance.connections)) {
        wildcard = wildcard || connection.is_wildcard();
      }
      const auto declaration = declared.find(instantiation.module_name.text);
      const bool incomplete = !instance.ordered && !wildcard && declaration != declared.end() &&
                              !ports::propagate::missing_ports(*declaration->second, instance).empty();
      instances.push_back(
          {std::string(instantiation.module_name.text), instance.name.range.start, wildcard, incomplete});
    }
  });
  std::vector<Placed> wildcards, incomplete;
  for (const Placed& placed : instances) {
    if (placed.wildcard) wildcards.push_back(placed);
    if (placed.incomplete) incomplete.push_back(placed);
  }
  const auto around = [&](const Placed& placed) {
    std::vector<scope::Source> both = scope_for(design, name);
    for (const scope::Source& source : scope_for(design, placed.module)) {
      if (std::ranges::find(both, source.path, &scope::Source::path) == both.end()) both.push_back(source);
    }
    std::ranges::sort(both, {}, &scope::Source::path);
    return both;
  };
  // Most instances connect every port; one that does not is drawn where there is one.
  if (const auto placed = drawn(incomplete.empty() ? instances : incomplete, draw)) {
    const std::vector<scope::Source> both = around(*placed);
    judge.judge("connect missing ports", both, ports::propagate_ports(both, file.path, placed->at));
  }
  if (const auto placed = drawn(instances, draw)) {
    const std::vector<scope::Source> both = around(*placed);
    judge.judge("inline", both, inlining::inline_module(both, file.path, placed->at), true);
  }
  if (const auto placed = drawn(wildcards, draw)) {
    const std::vector<scope::Source> both = around(*placed);
    judge.judge("expand .*", both, ports::expand_wildcard(both, file.path, placed->at));
  }
}

// A template is judged where Icarus sees its module, in the language of the module's file, with the probe as the only
// root: one declared in an `ifdef arm that is not taken says nothing of the template, while one Icarus elaborates is
// judged, a Verilog module that names a net `bit` too, one whose instance shares a module's name in another file, and
// one of two files that declare the same name.
TEST(StructuralDesigns, ATemplateIsJudgedWhereIcarusSeesItsModule) {
  if (!support::has_iverilog()) GTEST_SKIP() << "iverilog is not installed";
  const support::TempDir work;
  const std::string text =
      "`ifdef TARVEX_NEVER_DEFINED\nmodule hidden (input wire a, output wire y);\n  assign y = a;\nendmodule\n`endif\n"
      "module shown (input wire a, output wire y);\n  assign y = ~a;\nendmodule\n"
      "module plain (input wire a, output wire y);\n  wire bit;\n  assign bit = a;\n  assign y = bit;\nendmodule\n"
      "module wrapper (input wire a, output wire y);\n  generate\n    if (0) begin : g\n      vendor_cell pll "
      "(.a(a));\n"
      "    end\n  endgenerate\n  assign y = a;\nendmodule\n";
  // A module of another file that shares the name of `wrapper`'s instance, and elaborates only where instantiated.
  const std::string other = "module pll (input wire a);\n  vendor_primitive p (.a(a));\nendmodule\n";
  // Two files declare `twin`: the template of the second is of the second.
  const std::string first_twin = "module twin (input wire a);\nendmodule\n";
  const std::string second_twin = "module twin (input wire b, output wire y);\n  assign y = b;\nendmodule\n";
  work.write("rtl/units.v", text);
  work.write("rtl/vendor.v", other);
  work.write("rtl/twin_a.v", first_twin);
  work.write("rtl/twin_b.v", second_twin);
  const std::vector<scope::Source> design{{base::Path(work.absolute("rtl/twin_a.v")), first_twin},
                                          {base::Path(work.absolute("rtl/twin_b.v")), second_twin},
                                          {base::Path(work.absolute("rtl/units.v")), text},
                                          {base::Path(work.absolute("rtl/vendor.v")), other}};
  Icarus icarus(work.absolute(""), design);
  Judge judge(icarus);
  for (const char* module : {"hidden", "shown", "plain", "wrapper"}) {
    judge.judge_template(design[2].path, instantiate::instantiation_plan(module, text));
  }
  judge.judge_template(design[1].path, instantiate::instantiation_plan("twin", second_twin));
  const Tally& tally = judge.tally_of("template");
  EXPECT_EQ(tally.done, 5);
  EXPECT_EQ(tally.elaborated, 4);
  EXPECT_EQ(tally.unjudged, 1);
  EXPECT_TRUE(tally.broken.empty()) << tally.broken.front();
}

TEST(StructuralDesigns, EveryOutcomeIsARefusalOrKeepsTheFilesReadable) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  const char* wanted = std::getenv("TARVEX_STRUCTURAL_SAMPLES");
  const std::size_t samples = wanted ? std::strtoul(wanted, nullptr, 10) : 15;
  const char* seed = std::getenv("TARVEX_STRUCTURAL_SEED");
  std::mt19937 draw(seed ? std::strtoul(seed, nullptr, 10) : 54);
  if (!support::has_iverilog()) GTEST_SKIP() << "iverilog is not installed";
  for (const fs::path& directory : designs) {
    const std::string name = directory.filename().string();
    const std::vector<scope::Source> design = read_design(directory);
    std::vector<vlog_parser::TolerantParse> parses;
    parses.reserve(design.size());
    struct Module {
      const scope::Source* source = nullptr;
      const ast::ModuleDecl* declaration = nullptr;
    };
    std::vector<Module> modules, non_ansi;
    Declared declared;
    for (const scope::Source& source : design) {
      parses.push_back(vlog_parser::parse_source_tolerant(source.text));
      for (const ast::Item& item : parses.back().file.items) {
        const auto* module = item.get_if<ast::ModuleDecl>();
        if (!module) continue;
        modules.push_back({&source, module});
        if (module->ports.kind == ast::PortListKind::NonAnsi) non_ansi.push_back({&source, module});
        declared.emplace(module->name.text, module);
      }
    }
    if (modules.empty()) std::printf("%s: no module to edit\n", name.c_str());
    Icarus icarus(directory, design);
    Judge judge(icarus);
    std::ranges::shuffle(modules, draw);
    modules.resize(std::min(modules.size(), samples));
    for (const Module& module : modules) try_module(judge, design, declared, *module.source, *module.declaration, draw);
    // Most modules are written ANSI-style already: the conversion is tried on those that are not.
    if (non_ansi.empty()) std::printf("%s convert to ANSI: no module has a non-ANSI header\n", name.c_str());
    std::ranges::shuffle(non_ansi, draw);
    non_ansi.resize(std::min(non_ansi.size(), samples));
    for (const Module& module : non_ansi) {
      const std::vector<scope::Source> sources = scope_for(design, module.declaration->name.text);
      judge.judge("convert to ANSI", sources,
                  ports::convert_to_ansi(sources, module.source->path, module.declaration->name.range.start));
    }
    judge.report(name);
  }
}

}  // namespace
}  // namespace vlog_refactor
