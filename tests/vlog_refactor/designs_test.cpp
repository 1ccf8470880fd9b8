// Whole designs, when TARVEX_DESIGNS names a directory of them (one design per subdirectory): declarations of
// every kind a rename reaches, drawn at random, each renamed to a fresh name with the whole design as scope.
// Every outcome must be a refusal, or edits that parse at least as well, change no token but the old spelling
// into the new one, and leave every reference of the touched files resolving where it did. The designs are not
// part of the repository, so CI skips this. TARVEX_RENAME_SAMPLES sets how many declarations are drawn.
#include "tests/support/designs.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/utf8.hpp"
#include "vlog_parser/lexer.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_refactor/rename/rename.hpp"
#include "vlog_refactor/rename/words.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_refactor {
namespace {

namespace fs = std::filesystem;
using vlog_semantic::SymbolKind;

struct Design {
  std::string name;
  std::vector<scope::Source> sources;
  std::vector<vlog_semantic::workspace::FileFacts> facts;  // in the order of the sources
};

class Known final : public scope::KnownFacts {
 public:
  explicit Known(const Design& design) {
    for (std::size_t i = 0; i < design.sources.size(); ++i) by_path_.emplace(design.sources[i].path, i);
    design_ = &design;
  }
  std::optional<vlog_semantic::workspace::FileFacts> facts_for(const base::Path& path, std::string_view text) override {
    const auto found = by_path_.find(path);
    if (found == by_path_.end() || design_->sources[found->second].text != text) return std::nullopt;
    return design_->facts[found->second];
  }

 private:
  const Design* design_ = nullptr;
  std::map<base::Path, std::size_t> by_path_;
};

std::vector<Design> read_designs(const std::vector<fs::path>& folders) {
  std::vector<Design> designs;
  for (const fs::path& folder : folders) {
    Design design{.name = folder.filename().string()};
    for (const fs::path& path : support::source_files(folder)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      std::string text = bytes.str();
      if (!base::is_valid_utf8(text)) continue;
      design.sources.push_back({base::Path(path.string()), std::move(text)});
    }
    for (const auto& source : design.sources) {
      design.facts.push_back(vlog_semantic::workspace::analyzed_facts(source.path, source.text).facts);
    }
    designs.push_back(std::move(design));
  }
  return designs;
}

constexpr SymbolKind Kinds[] = {
    SymbolKind::Module,  SymbolKind::Interface,    SymbolKind::Package,    SymbolKind::Port,
    SymbolKind::Param,   SymbolKind::Localparam,   SymbolKind::Net,        SymbolKind::Var,
    SymbolKind::Typedef, SymbolKind::EnumVariant,  SymbolKind::Function,   SymbolKind::Task,
    SymbolKind::Class,   SymbolKind::StructMember, SymbolKind::Instance,   SymbolKind::Block,
    SymbolKind::Modport, SymbolKind::Genvar,       SymbolKind::Covergroup,
};

struct Sample {
  std::size_t design = 0, file = 0;
  std::uint32_t offset = 0;
  SymbolKind kind{};
  std::string name;
};

// A refusal with its names and numbers taken out, so that refusals of one kind count together.
std::string sentence_of(std::string_view refusal) {
  std::string shape;
  bool quoted = false;
  for (const char c : refusal) {
    if (c == '`') {
      quoted = !quoted;
      if (quoted) shape += "`_`";
      continue;
    }
    if (!quoted) shape += c;
  }
  return shape;
}

struct Outcome {
  std::string failure;  // empty when the outcome holds
  std::optional<std::string> refusal;
};

// Where each reference of a text resolves, carried into the edited text so that both states compare.
using Meanings = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

Meanings meanings(const vlog_semantic::Semantics& semantics, const vlog_semantic::workspace::WorkspaceIndex& index,
                  std::span<const Shift> shifts, std::span<const Shift> other_shifts_unused) {
  (void)other_shifts_unused;
  const auto external = vlog_semantic::workspace::resolve_external(semantics, index);
  Meanings result;
  for (std::uint32_t id = 0; id < semantics.references.size(); ++id) {
    const auto& reference = semantics.references[vlog_semantic::ReferenceId{id}];
    const TextRange at = map_range(shifts, reference.range);
    std::string target;
    if (reference.resolution.is_local()) {
      const TextRange declared = map_range(shifts, semantics.symbols[reference.resolution.symbol].name_range);
      target = "local " + std::to_string(declared.start);
    } else if (const auto* resolved = external.get(vlog_semantic::ReferenceId{id});
               resolved && !resolved->is_unresolved()) {
      for (const auto& def : resolved->defs) {
        const auto* facts = index.facts_of(def.file);
        target += (facts ? facts->path.bytes() : "?") + ":" + std::to_string(def.name_range.start) + " ";
      }
    } else {
      target = "unresolved";
    }
    result.emplace(std::pair(at.start, at.end), std::move(target));
  }
  return result;
}

Outcome judge_rename(const Design& design, const Sample& sample, const std::string& new_name) {
  trace::RenameTrace trace;
  Known known(design);
  const auto result =
      rename::renaming(design.sources, design.sources[sample.file].path, sample.offset, new_name, &known, trace);
  if (!result) return {.refusal = result.error()};
  std::map<base::Path, std::string> edited;
  std::map<base::Path, std::vector<Shift>> shifts_of;
  for (const auto& file : result->edits) {
    const auto source = std::ranges::find(design.sources, file.path, &scope::Source::path);
    if (source == design.sources.end()) return {.failure = "an edit names a file outside the design"};
    edited[file.path] = vlog_refactor::apply(source->text, file.edits);
    // A renamed `.p` with its connection written behind it is one edit; the judge carries positions as if it were
    // the respelling and then the insertion.
    auto& shifts = shifts_of[file.path];
    for (const TextEdit& edit : file.edits) {
      const auto start = edit.range.start, end = edit.range.end;
      if (edit.new_text.size() > new_name.size() && edit.new_text.starts_with(new_name) && !edit.range.empty()) {
        shifts.push_back({start, end, static_cast<std::uint32_t>(new_name.size())});
        shifts.push_back({end, end, static_cast<std::uint32_t>(edit.new_text.size() - new_name.size())});
      } else {
        shifts.push_back({start, end, static_cast<std::uint32_t>(edit.new_text.size())});
      }
    }
    // (1) parses at least as well, (2) only the old spelling changed into the new.
    const auto before = vlog_parser::parse_source_tolerant(source->text).diagnostics.size();
    const auto after = vlog_parser::parse_source_tolerant(edited[file.path]).diagnostics.size();
    if (after > before) return {.failure = file.path.bytes() + " parses worse"};
    const auto old_tokens = vlog_parser::tokenize(source->text);
    const auto new_tokens = vlog_parser::tokenize(edited[file.path]);
    if (!old_tokens || !new_tokens) return {.failure = file.path.bytes() + " no longer lexes"};
    // A connection written out adds the tokens `(`, a name and `)`, or `,` `.` `name` `(` `name` `)`.
    std::size_t o = 0, n = 0;
    const auto& a = old_tokens->tokens;
    const auto& b = new_tokens->tokens;
    while (o < a.size() && n < b.size()) {
      if (old_tokens->text(a[o]) == new_tokens->text(b[n]) ||
          (old_tokens->text(a[o]) == sample.name && new_tokens->text(b[n]) == new_name)) {
        ++o, ++n;
        continue;
      }
      const std::string_view t = new_tokens->text(b[n]);
      if (t == "(" || t == ")" || t == "," || t == "." || t == sample.name || t == new_name) {
        ++n;
        continue;
      }
      return {.failure = file.path.bytes() + " changes the token " + std::string(old_tokens->text(a[o]))};
    }
    if (o != a.size()) return {.failure = file.path.bytes() + " loses tokens"};
  }
  // (3) every reference of a touched file resolves where it did, respelled where it was renamed.
  std::vector<vlog_semantic::workspace::FileFacts> after_facts;
  for (std::size_t i = 0; i < design.sources.size(); ++i) {
    const auto found = edited.find(design.sources[i].path);
    after_facts.push_back(found == edited.end()
                              ? design.facts[i]
                              : vlog_semantic::workspace::analyzed_facts(found->first, found->second).facts);
  }
  const vlog_semantic::workspace::WorkspaceIndex before_index(design.facts);
  const vlog_semantic::workspace::WorkspaceIndex after_index(std::move(after_facts));
  for (const auto& source : design.sources) {
    const auto found = edited.find(source.path);
    if (found == edited.end() && !rename::contains_word(source.text, new_name)) continue;
    const auto old_model = vlog_semantic::analyze(vlog_parser::parse_source_tolerant(source.text).file);
    const auto& shifts = shifts_of[source.path];
    auto expected = meanings(old_model, before_index, shifts, {});
    // Definitions in other files moved too; compare them as paths and starts carried by those files' shifts.
    for (auto& [range, target] : expected) {
      if (!target.starts_with("local") && target != "unresolved") {
        std::string carried;
        std::istringstream words(target);
        for (std::string word; words >> word;) {
          const std::size_t colon = word.rfind(':');
          const base::Path path(word.substr(0, colon));
          const auto start = static_cast<std::uint32_t>(std::stoul(word.substr(colon + 1)));
          const auto moved = shifts_of.contains(path) ? map_range(shifts_of[path], {start, start}).start : start;
          carried += word.substr(0, colon) + ":" + std::to_string(moved) + " ";
        }
        target = carried;
      }
    }
    const std::string_view new_text = found == edited.end() ? std::string_view(source.text) : found->second;
    const auto new_model = vlog_semantic::analyze(vlog_parser::parse_source_tolerant(new_text).file);
    const auto actual = meanings(new_model, after_index, {}, {});
    for (const auto& [range, target] : expected) {
      const auto now = actual.find(range);
      if (now == actual.end()) return {.failure = source.path.bytes() + ": a reference is gone"};
      if (now->second != target) {
        return {.failure = source.path.bytes() + ": a reference at " + std::to_string(range.first) + " moved from " +
                           target + " to " + now->second};
      }
    }
  }
  return {};
}

TEST(RenameDesigns, EveryRenameIsRefusedOrKeepsTheDesignsMeaning) {
  const std::vector<fs::path> folders = support::design_folders();
  if (folders.empty()) GTEST_SKIP() << support::no_design_folders();
  const char* wanted = std::getenv("TARVEX_RENAME_SAMPLES");
  const std::size_t total = wanted ? std::stoul(wanted) : 2000;
  const auto designs = read_designs(folders);

  // Every declaration of a wanted kind, by kind.
  std::map<SymbolKind, std::vector<Sample>> candidates;
  for (std::size_t d = 0; d < designs.size(); ++d) {
    for (std::size_t f = 0; f < designs[d].sources.size(); ++f) {
      const auto& text = designs[d].sources[f].text;
      const auto model = vlog_semantic::analyze(vlog_parser::parse_source_tolerant(text).file);
      for (const auto& symbol : model.symbols) {
        if (std::ranges::find(Kinds, symbol.kind) == std::end(Kinds) || symbol.name_range.empty()) continue;
        candidates[symbol.kind].push_back({d, f, symbol.name_range.start, symbol.kind, std::string(symbol.name)});
      }
    }
  }
  std::mt19937_64 random(20261228);
  // An equal share of every kind, and what a kind with few declarations leaves over goes to the others in turn.
  std::vector<Sample> samples;
  std::map<SymbolKind, std::size_t> taken;
  for (const SymbolKind kind : Kinds) std::ranges::shuffle(candidates[kind], random);
  for (bool added = true; added && samples.size() < total;) {
    added = false;
    for (const SymbolKind kind : Kinds) {
      auto& next = taken[kind];
      if (samples.size() >= total || next >= candidates[kind].size()) continue;
      samples.push_back(candidates[kind][next++]);
      added = true;
    }
  }

  std::mutex lock;
  std::map<SymbolKind, std::pair<std::size_t, std::size_t>> counts;  // renamed, refused
  std::map<std::size_t, std::pair<std::size_t, std::size_t>> by_design;
  std::map<std::string, std::size_t> sentences;
  std::vector<std::string> refusals, failures;
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i = next++; i < samples.size(); i = next++) {
      const Sample& sample = samples[i];
      const std::string new_name = "tvx_fresh_" + std::to_string(i);
      const Outcome outcome = judge_rename(designs[sample.design], sample, new_name);
      const std::lock_guard guard(lock);
      auto& count = counts[sample.kind];
      auto& of_design = by_design[sample.design];
      ++(outcome.refusal ? of_design.second : of_design.first);
      if (outcome.refusal) {
        ++count.second;
        ++sentences[sentence_of(*outcome.refusal)];
        refusals.push_back(std::string(vlog_semantic::word_of(sample.kind)) + " " + sample.name + " in " +
                           designs[sample.design].sources[sample.file].path.bytes() + ": " + *outcome.refusal);
      } else {
        ++count.first;
      }
      if (!outcome.failure.empty()) {
        failures.push_back(std::string(vlog_semantic::word_of(sample.kind)) + " " + sample.name + ": " +
                           outcome.failure);
      }
    }
  };
  std::vector<std::jthread> threads;
  for (int t = 0; t < 3; ++t) threads.emplace_back(work);
  threads.clear();

  for (const auto& [kind, count] : counts) {
    std::printf("%-12s renamed %4zu refused %4zu\n", std::string(vlog_semantic::word_of(kind)).c_str(), count.first,
                count.second);
  }
  for (const auto& [sentence, count] : sentences) std::printf("%5zu  %s\n", count, sentence.c_str());
  if (const char* listing = std::getenv("TARVEX_RENAME_REFUSALS")) {
    std::ofstream out(listing);
    for (const auto& refusal : refusals) out << refusal << "\n";
  }
  for (std::size_t d = 0; d < designs.size(); ++d) {
    const auto [renamed, refused] = by_design[d];
    std::printf("%s: renamed %zu refused %zu\n", designs[d].name.c_str(), renamed, refused);
  }
  std::printf("%zu declarations renamed or refused\n", samples.size());
  for (const auto& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace vlog_refactor
