// Whole designs, when TARVEX_DESIGNS names a directory of them: completion, signature help, inline completion and
// the indentation after Enter at identifier positions of every design, each file open in a project that indexes the
// design. Every answer must be well formed. The designs are not part of the repository, so CI skips this.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/complete_inline.hpp"
#include "tarvex_server/features/on_type.hpp"
#include "tarvex_server/features/signature.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t Positions = 2000;

bool is_verilog(const fs::path& path) {
  static constexpr std::string_view Extensions[] = {".v", ".vh", ".sv", ".svh"};
  return std::ranges::find(Extensions, path.extension().string()) != std::end(Extensions);
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What is wrong with a completion list, or empty.
std::string fault_of(const completion::List& list) {
  std::set<std::string_view> labels;
  if (list.items.size() > completion::OrdinaryCap + completion::RelatedCap) return "too many items";
  for (const completion::Item& item : list.items) {
    if (!labels.insert(item.label).second) return "a label twice: " + item.label;
    if (item.sort_text.empty() || item.sort_text[0] < '0' || item.sort_text[0] > '8') return "a sort text without tier";
    if (item.label.empty()) return "an empty label";
  }
  const auto& [start, end] = list.range;
  if (start.line > end.line || (start.line == end.line && start.character > end.character)) return "a reversed range";
  return "";
}

TEST(TypingDesigns, EveryAnswerIsWellFormed) {
  const char* root = std::getenv("TARVEX_DESIGNS");
  if (!root) GTEST_SKIP() << "TARVEX_DESIGNS names no directory";
  for (const auto& design : fs::directory_iterator(root)) {
    if (!design.is_directory()) continue;
    std::vector<std::pair<base::Path, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(design.path())) {
      if (!entry.is_regular_file() || !is_verilog(entry.path())) continue;
      std::string text = read(entry.path());
      if (base::is_valid_utf8(text)) files.emplace_back(base::Path(entry.path().string()), std::move(text));
    }
    std::ranges::sort(files);
    state::Workspace workspace;
    std::vector<vlog_semantic::workspace::FileFacts> facts;
    for (const auto& [path, text] : files) facts.push_back(vlog_semantic::workspace::analyzed_facts(path, text).facts);
    workspace.index().absorb(std::move(facts));
    workspace.candidates = state::Candidates::from_words(workspace.index(), {});

    // Random identifier ends, each file weighted by its identifiers.
    std::vector<std::pair<std::size_t, std::uint32_t>> carets;
    std::vector<state::Document> documents;
    for (std::size_t file = 0; file < files.size(); ++file) {
      documents.push_back(state::Document::analysed(files[file].first, files[file].second, workspace.index()));
      for (const vlog_parser::Token& token : documents.back().tokens.tokens) {
        if (token.is(vlog_parser::TokenKind::Ident)) carets.emplace_back(file, token.range.end);
      }
    }
    std::mt19937 random(14);
    std::ranges::shuffle(carets, random);
    carets.resize(std::min(carets.size(), Positions));
    std::size_t lists = 0, items = 0, signatures = 0, levels = 0, ghosts = 0;
    for (const auto& [file, caret] : carets) {
      const state::Document& document = documents[file];
      const std::string where = files[file].first.bytes() + "@" + std::to_string(caret);
      if (const auto list = completion::complete(workspace, document, caret, {.snippets = true})) {
        ++lists;
        items += list->items.size();
        EXPECT_EQ(fault_of(*list), "") << where;
      }
      signatures += signature::help(workspace, document, caret).has_value();
      levels += on_type::level_at(document, caret).has_value();
      const auto position = document.line_index.utf16_position(document.text(), caret);
      ghosts += !inline_::propose(workspace, document, caret, position, {}, std::nullopt).empty();
    }
    std::printf("%s: %zu files, %zu positions, %zu lists (%zu items), %zu signatures, %zu levels, %zu ghosts\n",
                design.path().filename().c_str(), files.size(), carets.size(), lists, items, signatures, levels,
                ghosts);
  }
}

}  // namespace
}  // namespace tarvex_server::features
