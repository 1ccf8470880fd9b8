// Whole designs, when TARVEX_DESIGNS names a directory of them: the colours of every file decode, never overlap,
// paint every identifier, and a delta applied to an old answer equals the fresh one; its folds nest. CI has no
// designs and skips.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tarvex_server/features/folding.hpp"
#include "tarvex_server/features/hierarchy.hpp"
#include "tarvex_server/features/hierarchy_snapshot.hpp"
#include "tarvex_server/features/tokens.hpp"
#include "tarvex_server/handlers/semantic_tokens.hpp"
#include "tests/support/designs.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features::tokens {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

std::vector<Absolute> decoded_tokens(const Answer& answer) {
  std::vector<Absolute> tokens;
  std::uint32_t line = 0;
  std::uint32_t start = 0;
  for (std::size_t at = 0; at + 5 <= answer.size(); at += 5) {
    line += answer[at];
    start = answer[at] == 0 ? start + answer[at + 1] : answer[at + 1];
    tokens.push_back({line, start, answer[at + 2], answer[at + 3], answer[at + 4]});
  }
  return tokens;
}

Answer applied(Answer old, const std::optional<handlers::TokenEdit>& edit) {
  if (!edit) return old;
  const auto from = old.begin() + static_cast<std::ptrdiff_t>(edit->start);
  old.erase(from, from + static_cast<std::ptrdiff_t>(edit->delete_count));
  old.insert(old.begin() + static_cast<std::ptrdiff_t>(edit->start), edit->data.begin(), edit->data.end());
  return old;
}

TEST(TokenDesigns, EveryFileIsPaintedWhole) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const fs::path& design : designs) {
    std::vector<std::pair<base::Path, std::string>> files;
    for (const fs::path& path : support::source_files(design)) {
      std::string text = read(path);
      if (base::is_valid_utf8(text)) files.emplace_back(base::Path(path.string()), std::move(text));
    }
    std::vector<vlog_semantic::workspace::FileFacts> facts;
    for (const auto& [path, text] : files) facts.push_back(vlog_semantic::workspace::analyzed_facts(path, text).facts);
    const vlog_semantic::workspace::WorkspaceIndex index(std::move(facts));
    std::size_t painted = 0, identifiers = 0, deltas = 0, folded = 0;
    for (const auto& [path, text] : files) {
      const state::Document document = state::Document::analysed(path, text, index);
      const Answer full = semantic_tokens(document);
      ASSERT_EQ(full.size() % 5, 0U) << path.bytes();
      const std::vector<Absolute> tokens = decoded_tokens(full);
      painted += tokens.size();
      for (std::size_t at = 1; at < tokens.size(); ++at) {
        const Absolute& before = tokens[at - 1];
        const Absolute& after = tokens[at];
        EXPECT_TRUE(before.line < after.line || before.start + before.length <= after.start)
            << path.bytes() << ":" << after.line + 1 << ": overlaps the token before";
      }
      for (const vlog_parser::Token& token : document.tokens.tokens) {
        if (token.kind() != vlog_parser::TokenKind::Ident) continue;
        ++identifiers;
        const vlog_parser::Utf16Position at = document.line_index.utf16_position(text, token.start());
        const bool covered = std::ranges::binary_search(tokens, std::pair(at.line, at.character), {},
                                                        [](const Absolute& t) { return std::pair(t.line, t.start); });
        EXPECT_TRUE(covered) << path.bytes() << ":" << at.line + 1 << ": " << document.tokens.text(token)
                             << " is not painted";
      }
      // Folds nest: each one that starts inside another ends inside it too.
      std::vector<folding::Fold> folds = folding::folding_ranges(document);
      std::ranges::sort(folds, {},
                        [](const folding::Fold& fold) { return std::pair(fold.start_line, ~fold.end_line); });
      std::vector<folding::Fold> open;
      for (const folding::Fold& fold : folds) {
        EXPECT_LE(fold.start_line, fold.end_line) << path.bytes() << ":" << fold.start_line + 1;
        while (!open.empty() && open.back().end_line < fold.start_line) open.pop_back();
        EXPECT_TRUE(open.empty() || fold.end_line <= open.back().end_line)
            << path.bytes() << ": the fold of lines " << fold.start_line + 1 << "-" << fold.end_line + 1
            << " crosses the one of lines " << open.back().start_line + 1 << "-" << open.back().end_line + 1;
        open.push_back(fold);
      }
      folded += folds.size();
      // An edit above everything moves every later token: the delta must still rebuild the fresh answer.
      const std::string edited = "// edited\nwire tarvex_probe;\n" + text;
      const Answer fresh = semantic_tokens(state::Document::analysed(path, edited, index));
      EXPECT_EQ(applied(full, handlers::token_edit(full, fresh)), fresh) << path.bytes();
      ++deltas;
    }
    std::cout << design.filename().string() << ": " << files.size() << " files, " << painted << " tokens painted, "
              << identifiers << " identifiers covered, " << deltas << " deltas applied, " << folded
              << " nested folds\n";
  }
}

}  // namespace

}  // namespace tarvex_server::features::tokens

namespace tarvex_server::features::hierarchy {
namespace {

// The units that instantiate each module are the same in the call hierarchy, which the lenses count, and in the
// design hierarchy that an editor's tree view shows.
TEST(HierarchyDesigns, IncomingCallsAgreeWithTheDesignHierarchy) {
  const std::vector<std::filesystem::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const std::filesystem::path& design : designs) {
    state::Workspace workspace;
    std::vector<vlog_semantic::workspace::FileFacts> facts;
    for (const std::filesystem::path& path : support::source_files(design)) {
      const std::string text = tokens::read(path);
      if (!base::is_valid_utf8(text)) continue;
      facts.push_back(vlog_semantic::workspace::analyzed_facts(base::Path(path.string()), text).facts);
    }
    workspace.index().absorb(std::move(facts));
    const protocol::HierarchySnapshot snapshot = design_hierarchy::snapshot(workspace.index(), 0, true);
    // Per instantiated module: the listed units that hold an instance of it.
    std::map<std::string, std::set<std::pair<std::string, std::uint32_t>>> listed;
    std::size_t instances = 0;
    for (const protocol::HierarchyModule& module : snapshot.modules) {
      for (const protocol::HierarchyInstance& instance : module.instances) {
        ++instances;
        listed[instance.module_name].insert(
            {snapshot.files[module.definition.file].text(), module.definition.selection_range[0]});
      }
    }
    std::vector<std::string> names;
    for (const auto& [name, units] : listed) names.push_back(name);
    const auto calls = callers_of_each(workspace, names);
    std::size_t callers = 0, sites = 0;
    for (std::size_t at = 0; at < names.size(); ++at) {
      std::set<std::pair<std::string, std::uint32_t>> calling;
      for (const IncomingCall& call : calls[at]) {
        sites += call.ranges.size();
        if (call.from.kind == 2) calling.insert({call.from.uri, call.from.selection.start.line});
      }
      callers += calling.size();
      for (const auto& unit : listed[names[at]])
        EXPECT_TRUE(calling.contains(unit)) << names[at] << " in " << unit.first << ":" << unit.second + 1;
    }
    std::cout << design.filename().string() << ": " << snapshot.modules.size() << " modules, " << instances
              << " instances, " << callers << " instantiating units, " << sites << " instantiation sites\n";
  }
}

}  // namespace
}  // namespace tarvex_server::features::hierarchy
