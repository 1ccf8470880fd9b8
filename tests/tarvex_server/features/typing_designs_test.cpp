// Whole designs, when TARVEX_DESIGNS names a directory of them, each file in a project that indexes the design: at
// identifier positions of every design, completion, signature help, inline completion and the indentation after
// Enter give well-formed answers; definition lands on a declaration spelled like the name, the references of that
// declaration hold the position asked from, and hover answers where the name is declared. The designs are not part
// of the repository, so CI skips this.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "tarvex_server/features/complete.hpp"
#include "tarvex_server/features/complete_inline.hpp"
#include "tarvex_server/features/hover.hpp"
#include "tarvex_server/features/nav.hpp"
#include "tarvex_server/features/on_type.hpp"
#include "tarvex_server/features/signature.hpp"
#include "tarvex_server/protocol/positions.hpp"
#include "tarvex_server/protocol/uri.hpp"
#include "tests/support/designs.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace tarvex_server::features {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t Positions = 2000;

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

// A design indexed as a scan would, with the ends of its identifiers in random order.
struct Design {
  std::string name;
  std::vector<std::pair<base::Path, std::string>> files;
  state::Workspace workspace;
  std::vector<state::Document> documents;
  std::vector<std::pair<std::size_t, std::uint32_t>> carets;  // (file, identifier end)

  explicit Design(const fs::path& directory) : name(directory.filename().string()) {
    for (const fs::path& path : support::source_files(directory)) {
      std::string text = read(path);
      if (base::is_valid_utf8(text)) files.emplace_back(base::Path(path.string()), std::move(text));
    }
    std::vector<vlog_semantic::workspace::FileFacts> facts;
    for (const auto& [path, text] : files) facts.push_back(vlog_semantic::workspace::analyzed_facts(path, text).facts);
    workspace.index().absorb(std::move(facts));
    workspace.candidates = state::Candidates::from_words(workspace.index(), {});
    // Each file weighted by its identifiers.
    for (std::size_t file = 0; file < files.size(); ++file) {
      documents.push_back(state::Document::analysed(files[file].first, files[file].second, workspace.index()));
      for (const vlog_parser::Token& token : documents.back().tokens.tokens) {
        if (token.is(vlog_parser::TokenKind::Ident)) carets.emplace_back(file, documents.back().tokens.end_of(token));
      }
    }
    std::mt19937 random(14);
    std::ranges::shuffle(carets, random);
    carets.resize(std::min(carets.size(), Positions));
  }

  std::string where(std::size_t file, std::uint32_t caret) const {
    return files[file].first.bytes() + "@" + std::to_string(caret);
  }
};

template <typename Check>
void for_each_design(Check check) {
  const std::vector<fs::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  for (const fs::path& directory : designs) {
    Design design(directory);
    check(design);
  }
}

TEST(TypingDesigns, EveryAnswerIsWellFormed) {
  for_each_design([](Design& design) {
    const state::Workspace& workspace = design.workspace;
    std::size_t lists = 0, items = 0, signatures = 0, levels = 0, ghosts = 0;
    for (const auto& [file, caret] : design.carets) {
      const state::Document& document = design.documents[file];
      const std::string where = design.where(file, caret);
      if (const auto list = completion::complete(workspace, document, caret, {.snippets = true})) {
        ++lists;
        items += list->items.size();
        EXPECT_EQ(fault_of(*list), "") << where;
        // A few lists of each design, printed for a reader to judge as a user would.
        if (lists <= 5) {
          const std::string_view text = document.text();
          const std::size_t line = text.rfind('\n', caret == 0 ? 0 : caret - 1);
          const std::size_t start = line == std::string_view::npos || caret == 0 ? 0 : line + 1;
          std::printf("%s: `%.*s|`\n", where.c_str(), static_cast<int>(caret - start), text.data() + start);
          for (std::size_t i = 0; i < std::min<std::size_t>(list->items.size(), 8); ++i) {
            std::printf("  %s — %s\n", list->items[i].label.c_str(), list->items[i].detail.value_or("").c_str());
          }
        }
      }
      signatures += signature::help(workspace, document, caret).has_value();
      levels += on_type::level_at(document, caret).has_value();
      const auto position = document.line_index.utf16_position(document.text(), caret);
      ghosts += !inline_::propose(workspace, document, caret, position, {}, std::nullopt).empty();
    }
    std::printf("%s: %zu files, %zu positions, %zu lists (%zu items), %zu signatures, %zu levels, %zu ghosts\n",
                design.name.c_str(), design.files.size(), design.carets.size(), lists, items, signatures, levels,
                ghosts);
  });
}

// The name written around an offset: an escaped identifier whole, else the identifier characters that hold it.
std::optional<TextRange> name_at(const state::Document& document, std::uint32_t offset) {
  const std::string_view text = document.text();
  const std::span<const vlog_parser::Token> tokens = document.tokens.tokens;
  const std::size_t after = state::first_token_from(tokens, offset + 1);
  if (after > 0 && document.tokens.range_of(tokens[after - 1]).contains(offset) &&
      document.tokens.text(tokens[after - 1]).starts_with('\\'))
    return document.tokens.range_of(tokens[after - 1]);
  if (offset >= text.size() || !is_identifier_byte(text[offset])) return std::nullopt;
  std::uint32_t start = offset;
  std::uint32_t end = offset;
  while (start > 0 && is_identifier_byte(text[start - 1])) --start;
  while (end < text.size() && is_identifier_byte(text[end])) ++end;
  return TextRange{start, end};
}

bool holds(const Location& location, vlog_parser::Utf16Position at) {
  const auto key = [](vlog_parser::Utf16Position position) { return std::pair(position.line, position.character); };
  return key(location.start) <= key(at) && key(at) < key(location.end);
}

// A file as the answers count it: the open buffer as it is, a closed file without its byte order mark.
struct Target {
  std::string text;
  bool closed = false;

  std::uint32_t offset(vlog_parser::Utf16Position position) const {
    const vlog_parser::LineIndex lines(text);
    if (closed && position.line == 0 && text.starts_with(base::ByteOrderMark)) ++position.character;
    return protocol::Positions(text, lines).offset(position);
  }
};

std::optional<Target> target_of(const state::Workspace& workspace, const Location& location) {
  if (const state::Document* open = workspace.document(location.uri)) return Target{std::string(open->text()), false};
  const std::optional<base::Path> path = protocol::uri::uri_to_path(location.uri);
  if (!path) return std::nullopt;
  base::Result<std::string> text = workspace.text_of(*path);
  if (!text) return std::nullopt;
  return Target{std::move(*text), true};
}

struct NavigationCounts {
  std::size_t names = 0, answered = 0, includes = 0, undeclared = 0, unanswered = 0;
  std::size_t referenced = 0, held = 0, hovers = 0;
};

TEST(NavigationDesigns, DefinitionReferencesAndHoverAgree) {
  for_each_design([](Design& design) {
    state::Workspace& workspace = design.workspace;
    std::set<std::string_view> declared;
    for (const state::Document& document : design.documents) {
      for (const vlog_semantic::Symbol& symbol : document.semantics.symbols) declared.insert(symbol.name);
      for (const vlog_parser::Define& define : document.defines.entries) declared.insert(define.name);
    }
    std::map<std::size_t, std::vector<std::uint32_t>> by_file;
    for (const auto& [file, caret] : design.carets) by_file[file].push_back(caret);
    NavigationCounts counts;
    std::vector<std::string> unanswered, read;
    for (const auto& [file, carets] : by_file) {
      const std::string uri = *locate::uri_of(design.files[file].first);
      const state::Document& document = workspace.install_document(
          uri, state::Document::analysed(design.files[file].first, design.files[file].second, workspace.index()));
      for (const std::uint32_t caret : carets) {
        const std::uint32_t offset = caret::symbol_offset(document.text(), caret);
        const std::optional<TextRange> written = name_at(document, offset);
        if (!written) continue;
        ++counts.names;
        const std::string where = design.where(file, caret);
        const std::string_view name = document.text().substr(written->start, written->size());
        const std::vector<Location> found = nav::definition(workspace, uri, offset);
        const std::optional<hover::Hover> card = hover::hover_at(workspace, uri, offset);
        counts.hovers += card && !card->markdown.empty();
        if (found.empty()) {
          const bool known = declared.contains(name);
          (known ? counts.unanswered : counts.undeclared) += 1;
          if (known && unanswered.size() < 10) unanswered.push_back(where + " " + std::string(name));
          continue;
        }
        if (found.size() == 1 && found[0].start == found[0].end) {
          ++counts.includes;
          continue;
        }
        ++counts.answered;
        for (const Location& location : found) {
          const std::optional<Target> target = target_of(workspace, location);
          ASSERT_TRUE(target) << where << " " << location.uri;
          const std::uint32_t start = target->offset(location.start);
          const std::uint32_t end = target->offset(location.end);
          EXPECT_EQ(std::string_view(target->text).substr(start, end - start), name) << where << " " << location.uri;
        }
        EXPECT_TRUE(card && !card->markdown.empty()) << where << " " << name;
        if (card && read.size() < 5) read.push_back(where + " " + std::string(name) + "\n" + card->markdown);
        // A macro has no references to ask for.
        const bool macro = written->start > 0 && document.text()[written->start - 1] == '`';
        if (found.size() != 1 || macro) continue;

        // The references of the declaration, asked where it is declared.
        const Location& declaration = found.front();
        const bool elsewhere = declaration.uri != uri;
        if (elsewhere) {
          const std::optional<base::Path> path = protocol::uri::uri_to_path(declaration.uri);
          ASSERT_TRUE(path) << where;
          workspace.install_document(declaration.uri,
                                     state::Document::analysed(*path, *workspace.text_of(*path), workspace.index()));
        }
        const state::Document& declaring = *workspace.document(declaration.uri);
        const std::uint32_t at = protocol::Positions(declaring.text(), declaring.line_index).offset(declaration.start);
        const std::vector<Location> uses = nav::references(workspace, declaration.uri, at, true);
        ++counts.referenced;
        const vlog_parser::Utf16Position asked = document.line_index.utf16_position(document.text(), offset);
        const bool held =
            std::ranges::any_of(uses, [&](const Location& use) { return use.uri == uri && holds(use, asked); });
        counts.held += held;
        EXPECT_TRUE(held) << where << " " << name << " declared at " << declaration.uri << ":" << declaration.start.line
                          << ":" << declaration.start.character << ", " << uses.size() << " references";
        if (elsewhere) workspace.close_document(declaration.uri);
      }
      workspace.close_document(uri);
    }
    std::printf(
        "%s: %zu positions on %zu names: %zu definitions (%zu includes), none for %zu undeclared and %zu declared "
        "names; references held the position %zu of %zu times; %zu hovers\n",
        design.name.c_str(), design.carets.size(), counts.names, counts.answered, counts.includes, counts.undeclared,
        counts.unanswered, counts.held, counts.referenced, counts.hovers);
    for (const std::string& line : unanswered) std::printf("  no definition: %s\n", line.c_str());
    for (const std::string& card : read) std::printf("--- %s\n", card.c_str());
  });
}

}  // namespace
}  // namespace tarvex_server::features
