// Whole designs, when TARVEX_DESIGNS names a directory of them (one design per subdirectory): at modules drawn
// evenly from each design, every structural refactoring that applies is tried. Each outcome must be a refusal, or
// edits that, applied, parse at least as well and lose no comment. The designs are not part of the repository, so
// CI skips this. TARVEX_STRUCTURAL_SAMPLES sets how many modules of each design are tried.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tests/support/designs.hpp"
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
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() &&
        (extension == ".v" || extension == ".sv" || extension == ".svh" || extension == ".vh")) {
      files.push_back(entry.path());
    }
  }
  std::ranges::sort(files);
  std::vector<scope::Source> sources;
  for (const fs::path& path : files) {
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
};

class Judge {
 public:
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
  }

  void report(const std::string& design) const {
    for (const auto& [operation, tally] : tallies_) {
      int refused = 0;
      for (const auto& [sentence, count] : tally.refused) refused += count;
      std::printf("%s %s: %d done, %d refused\n", design.c_str(), operation.c_str(), tally.done, refused);
      for (const auto& [sentence, count] : tally.refused) std::printf("    %5d  %s\n", count, sentence.c_str());
    }
  }

 private:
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

void try_module(Judge& judge, std::span<const scope::Source> design, const scope::Source& file,
                const ast::ModuleDecl& module) {
  const std::string name(module.name.text);
  const std::vector<scope::Source> sources = scope_for(design, name);
  judge.judge("add port", sources, ports::add_port(sources, ports::find::Named{name}, "input tarvex_probe_en"));
  for (const ports::find::DeclaredPort& port : ports::find::declared_ports(module.ports)) {
    judge.judge("remove port", sources, ports::remove_port(sources, file.path, port.range.start));
  }
  judge.judge("convert to ANSI", sources, ports::convert_to_ansi(sources, file.path, module.name.range.start));
  const auto organized = imports::organize(sources, file.path, module.name.range.start);
  judge.judge("organize imports", sources,
              organized ? base::Result<RefactorEdit>(organized->edit) : base::fail(organized.error()));
  const auto plan = instantiate::instantiation_plan(name, file.text);
  judge.judge("template", sources, plan ? base::Result<RefactorEdit>(RefactorEdit{}) : base::fail(plan.error()));
  for (const ast::Item& item : module.items) {
    if (!item.is<ast::Always, ast::Instantiation>()) continue;
    const std::string operation = item.is<ast::Always>() ? "extract an always block" : "extract an instance";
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
  ports::find::walk_instantiations(module.items, [&](const ast::Instantiation& instantiation, bool) {
    for (const ast::Instance& instance : instantiation.instances) {
      const std::vector<scope::Source> around = [&] {
        std::vector<scope::Source> both = scope_for(design, name);
        for (const scope::Source& source : scope_for(design, instantiation.module_name.text)) {
          if (std::ranges::find(both, source.path, &scope::Source::path) == both.end()) both.push_back(source);
        }
        return both;
      }();
      const std::uint32_t at = instance.name.range.start;
      judge.judge("connect missing ports", around, ports::propagate_ports(around, file.path, at));
      judge.judge("expand .*", around, ports::expand_wildcard(around, file.path, at));
      judge.judge("inline", around, inlining::inline_module(around, file.path, at), true);
    }
  });
}

TEST(StructuralDesigns, EveryOutcomeIsARefusalOrKeepsTheFilesReadable) {
  const char* root = support::designs_root();
  if (!root) GTEST_SKIP() << support::no_designs();
  const char* wanted = std::getenv("TARVEX_STRUCTURAL_SAMPLES");
  const std::size_t samples = wanted ? std::strtoul(wanted, nullptr, 10) : 15;
  for (const std::string_view name : {"ibex", "axi", "common_cells", "verilog-ethernet"}) {
    const fs::path directory = fs::path(root) / name;
    if (!fs::is_directory(directory)) continue;
    const std::vector<scope::Source> design = read_design(directory);
    std::vector<std::pair<const scope::Source*, std::string>> modules;
    for (const scope::Source& source : design) {
      const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(source.text);
      for (const ast::Item& item : parse.file.items) {
        if (const auto* module = item.get_if<ast::ModuleDecl>())
          modules.emplace_back(&source, std::string(module->name.text));
      }
    }
    Judge judge;
    const std::size_t step = std::max<std::size_t>(1, modules.size() / std::max<std::size_t>(1, samples));
    for (std::size_t at = 0; at < modules.size(); at += step) {
      const auto& [source, module] = modules[at];
      const vlog_parser::TolerantParse parse = vlog_parser::parse_source_tolerant(source->text);
      const auto found = ports::find::find_module(parse.file.items, module);
      if (found) try_module(judge, design, *source, *found->declaration);
    }
    judge.report(std::string(name));
  }
}

}  // namespace
}  // namespace vlog_refactor
