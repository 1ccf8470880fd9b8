#include "vlog_refactor/scope/scope.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "vlog_parser/parser.hpp"
#include "vlog_semantic/workspace/facts.hpp"

namespace vlog_refactor::scope {

namespace {

using vlog_semantic::workspace::analyzed_facts;

// A file's model, with its tokens when it lexes: the checks of a refactoring read the same text again and take
// them instead of lexing it anew.
struct Read {
  Semantics model;
  std::optional<vlog_parser::TokenList> tokens;
};

Read read(std::string_view text) {
  auto tokens = vlog_parser::tokenize(text);
  if (!tokens) return {vlog_semantic::analyze(vlog_parser::parse_source_tolerant(text).file), std::nullopt};
  Semantics model = vlog_semantic::analyze(vlog_parser::parse_tolerant(*tokens).file);
  return {std::move(model), std::move(*tokens)};
}

// The caller's model of the text when it has one (without tokens), else a fresh read.
Read model_of(KnownFacts* known, const base::Path& path, std::string_view text) {
  if (known) {
    if (std::optional<Semantics> model = known->model_for(path, text)) return {std::move(*model), std::nullopt};
  }
  return read(text);
}

// The state while a scope is assembled: the digests in the order they were taken, and the models worth keeping.
struct Building {
  std::vector<FileFacts> facts;
  std::vector<std::optional<Semantics>> kept;
  std::vector<std::optional<vlog_parser::TokenList>>& tokens;
  trace::IndexGroup& stage;
  KnownFacts* known = nullptr;
  // The caller's index holds every file as it is given: only models are made, and no digest is collected.
  bool borrowing = false;

  void take(std::size_t position, const base::Path& path, std::string_view text, Role role,
            const Lent* lent = nullptr) {
    std::optional<FileFacts> reused;
    if (!borrowing) {
      const trace::Stage::Timer timer(stage.reused);
      if (known) reused = known->facts_for(path, text);
      if (reused && !(reused->path == path)) reused.reset();
    }
    if (role == Role::Kept) ++stage.kept_files, stage.kept_bytes += text.size();
    if (role == Role::Other) ++stage.other_files, stage.other_bytes += text.size();
    if (reused || borrowing) ++stage.reused_files, stage.reused_bytes += text.size();

    trace::Stage& slot = role == Role::Lead ? stage.lead : role == Role::Kept ? stage.kept : stage.other;
    const trace::Stage::Timer timer(slot);
    const auto made = [&]() -> Read {
      return lent ? Read{*lent->semantics, std::nullopt} : model_of(known, path, text);
    };
    if (reused || borrowing) {
      if (role != Role::Other) keep(position, made());
      if (reused) facts.push_back(std::move(*reused));
      return;
    }
    auto lexed = vlog_parser::tokenize(text);
    if (!lexed) {
      auto analyzed = analyzed_facts(path, text);
      facts.push_back(std::move(analyzed.facts));
      if (role != Role::Other) kept[position] = std::move(analyzed.model);
      return;
    }
    auto analyzed = analyzed_facts(path, *lexed);
    facts.push_back(std::move(analyzed.facts));
    if (role != Role::Other) keep(position, {std::move(analyzed.model), std::move(*lexed)});
  }

  void keep(std::size_t position, Read read) {
    kept[position] = std::move(read.model);
    tokens[position] = std::move(read.tokens);
  }
};

std::vector<File> in_index_order(std::span<const Source> sources) {
  std::vector<File> files;
  files.reserve(sources.size());
  for (const Source& source : sources) files.push_back({&source.path, source.text});
  const auto path_of = [](const File& file) -> const base::Path& { return *file.path; };
  // Both servers hand over their files in path order already; a check spares the sort's comparisons.
  if (std::ranges::is_sorted(files, {}, path_of)) {
    files.erase(std::ranges::unique(files, {}, path_of).begin(), files.end());
  } else {
    vlog_semantic::workspace::index_order(files, path_of);
  }
  return files;
}

// The caller's index, when it holds exactly these files, each indexed from the text given here; with the file's
// id in it for each file.
const WorkspaceIndex* held_for(std::span<const File> files, KnownFacts* known,
                               std::vector<std::optional<FileId>>& ids) {
  const WorkspaceIndex* held = known ? known->held_index() : nullptr;
  if (!held || held->live_count() != files.size()) return nullptr;
  ids.reserve(files.size());
  // Both lists are in index order, so the index's live files pair with the scope's one by one; a path spelled
  // otherwise is looked up.
  const std::vector<FileId> live = held->live_files();
  for (std::size_t position = 0; position < files.size(); ++position) {
    const File& file = files[position];
    const base::Path* paired = position < live.size() ? held->path_of(live[position]) : nullptr;
    ids.push_back(paired && paired->bytes() == file.path->bytes() ? std::optional(live[position])
                                                                  : held->file_id(*file.path));
    if (!ids.back() || !known->indexed_from(*file.path, file.text)) {
      ids.clear();
      return nullptr;
    }
  }
  return held;
}

bool contains_any(std::string_view text, std::span<const std::string> words) {
  return std::ranges::any_of(words, [&](const std::string& word) { return text.contains(word); });
}

// Asked of the index, which answers from a digest it holds as a record without decoding it: most files spell none
// of the words, and a start from a cache decodes nothing for them.
bool spells_any(const WorkspaceIndex& index, FileId file, std::span<const std::string> words) {
  return std::ranges::any_of(words, [&](const std::string& word) { return index.holds_word(file, word); });
}

}  // namespace

std::string display(const base::Path& path) {
  const auto name = path.file_name();
  if (!name || !base::is_valid_utf8(*name)) return "?";
  return std::string(*name);
}

void BaseNames::count(const base::Path& path) {
  if (const auto name = path.file_name()) ++counts_[*name];
}

std::string BaseNames::name(const base::Path& path) const {
  if (const auto name = path.file_name()) {
    const std::uint32_t* count = counts_.find(*name);
    if (count && *count >= 2) return path.display();
  }
  return display(path);
}

std::vector<vlog_semantic::workspace::Def> instantiable_named(const WorkspaceIndex& index, std::string_view name) {
  std::vector<vlog_semantic::workspace::Def> found;
  for (const auto& def : index.units(name)) {
    if (def.is_instantiable()) found.push_back(def);
  }
  return found;
}

std::vector<std::string> declaring_files(const WorkspaceIndex& index, vlog_semantic::workspace::Defs defs,
                                         base::FunctionRef<std::string(const base::Path&)> name) {
  std::vector<std::string> files;
  for (const auto& def : defs) {
    const base::Path* path = index.path_of(def.file);
    if (!path) continue;
    std::string named = name(*path);
    if (std::ranges::find(files, named) == files.end()) files.push_back(std::move(named));
  }
  return files;
}

Scope Scope::build(std::span<const Source> sources, KnownFacts* known, Naming naming) {
  trace::IndexGroup dropped;
  return assemble(sources, base::Path(), known, dropped, {}, nullptr, std::move(naming));
}

Scope Scope::assemble(std::span<const Source> sources, const base::Path& lead, KnownFacts* known,
                      trace::IndexGroup& stage, const Words& words, const Lent* lent, Naming naming) {
  Scope scope;
  scope.known_ = known;
  scope.naming_ = std::move(naming);
  scope.files_ = in_index_order(sources);
  const std::size_t count = scope.files_.size();
  scope.tokens_.resize(count);
  Building building{
      .kept = std::vector<std::optional<Semantics>>(count), .tokens = scope.tokens_, .stage = stage, .known = known};
  {
    const trace::Stage::Timer timer(stage.reused);
    scope.index_ = held_for(scope.files_, known, scope.file_ids_);
  }
  building.borrowing = scope.index_ != nullptr;
  if (!building.borrowing) building.facts.reserve(count);

  std::optional<std::size_t> lead_position;
  if (!lead.empty()) lead_position = scope.index_of(lead);
  if (lead_position) {
    if (lent && lent->tree.file && lent->semantics) {
      scope.lent_position_ = lead_position;
      scope.lent_tree_ = lent->tree;
      scope.lent_tokens_ = lent->tokens;
    } else {
      lent = nullptr;
    }
    building.take(*lead_position, scope.path(*lead_position), scope.text(*lead_position), Role::Lead, lent);
  }
  std::vector<std::string> wanted;
  if (words) wanted = words(lead_position && building.kept[*lead_position] ? &*building.kept[*lead_position] : nullptr);
  for (std::size_t position = 0; position < count; ++position) {
    if (position == lead_position) continue;
    // A held digest lists the file's words, which spares a search of its text; a name that only stands inside
    // a longer word then goes without a kept model, which costs at most a lazy analysis.
    const bool wanted_here = building.borrowing ? spells_any(*scope.index_, *scope.file_ids_[position], wanted)
                                                : contains_any(scope.text(position), wanted);
    const Role role = wanted_here ? Role::Kept : Role::Other;
    building.take(position, scope.path(position), scope.text(position), role);
  }
  if (!building.borrowing) {
    const trace::Stage::Timer timer(stage.merge);
    scope.owned_ = std::make_unique<const WorkspaceIndex>(WorkspaceIndex::for_lookups(std::move(building.facts)));
    scope.index_ = scope.owned_.get();
  }
  if (!building.borrowing) {
    scope.file_ids_.reserve(count);
    for (const File& file : scope.files_) scope.file_ids_.push_back(scope.index_->file_id(*file.path));
  }
  if (!scope.naming_) {
    for (const File& file : scope.files_) scope.base_names_.count(*file.path);
  }
  scope.analyses_.resize(count);
  scope.parses_.resize(count);
  scope.kept_ = std::move(building.kept);
  return scope;
}

bool Scope::may_spell(std::size_t position, std::span<const std::string_view> words) const {
  const std::optional<FileId> id = position < size() ? file_ids_[position] : std::nullopt;
  const FileFacts* facts = id ? index_->facts_of(*id) : nullptr;
  // A text that does not lex has a digest without words.
  if (!facts || facts->words.empty()) return true;
  // `\name ` is the name itself, and the digest keeps it with its backslash.
  const auto escaped = std::ranges::lower_bound(facts->words, std::string_view("\\"), std::less<>());
  if (escaped != facts->words.end() && escaped->starts_with('\\')) return true;
  return std::ranges::any_of(
      words, [&](std::string_view word) { return std::ranges::binary_search(facts->words, word, std::less<>()); });
}

std::string Scope::name(const base::Path& path) const { return naming_ ? naming_(path) : base_names_.name(path); }

std::string Scope::name_of(std::size_t position) const { return position < size() ? name(path(position)) : "?"; }

std::vector<std::string> Scope::declaring_files(vlog_semantic::workspace::Defs defs) const {
  return scope::declaring_files(*index_, defs, [this](const base::Path& path) { return name(path); });
}

Analysis* Scope::analysis(std::size_t position) {
  if (position >= size()) return nullptr;
  if (analyses_[position]) return analyses_[position].get();
  // A tree made for another question is reused; otherwise the caller's model, or a read whose parse lives only as
  // long as the analysis takes.
  Semantics semantics;
  if (kept_[position]) {
    semantics = std::move(*kept_[position]);
    kept_[position].reset();
  } else if (position == lent_position_ || parses_[position]) {
    semantics = vlog_semantic::analyze(*tree(position).file);
  } else {
    Read fresh = model_of(known_, path(position), text(position));
    semantics = std::move(fresh.model);
    tokens_[position] = std::move(fresh.tokens);
  }
  // The file's digest has gathered its lookups already.
  const FileFacts* digest = file_ids_[position] ? index_->facts_of(*file_ids_[position]) : nullptr;
  auto external = digest ? vlog_semantic::workspace::resolve_external(semantics, *index_, *digest)
                         : vlog_semantic::workspace::resolve_external(semantics, *index_);
  analyses_[position] = std::make_unique<Analysis>(Analysis{std::move(semantics), std::move(external)});
  return analyses_[position].get();
}

Tree Scope::tree(std::size_t position) const {
  if (position >= size()) return {};
  if (position == lent_position_) return lent_tree_;
  if (!parses_[position]) {
    const vlog_parser::TokenList* lexed = tokens(position);
    parses_[position] = std::make_unique<vlog_parser::TolerantParse>(
        lexed ? vlog_parser::parse_tolerant(*lexed) : vlog_parser::parse_source_tolerant(text(position)));
  }
  return {&parses_[position]->file, parses_[position]->diagnostics};
}

const vlog_parser::TokenList* Scope::tokens(std::size_t position) const {
  if (position == lent_position_ && lent_tokens_) return lent_tokens_;
  return position < size() && tokens_[position] ? &*tokens_[position] : nullptr;
}

const Analysis* Scope::cached_analysis(std::size_t position) const {
  return position < size() ? analyses_[position].get() : nullptr;
}

std::optional<std::size_t> Scope::index_of(const base::Path& path) const {
  const auto found =
      std::ranges::lower_bound(files_, path, {}, [](const File& file) -> const base::Path& { return *file.path; });
  if (found == files_.end() || !(*found->path == path)) return std::nullopt;
  return static_cast<std::size_t>(found - files_.begin());
}

std::optional<std::size_t> Scope::position_of(FileId file) const {
  const FileFacts* facts = index_->facts_of(file);
  return facts ? index_of(facts->path) : std::nullopt;
}

}  // namespace vlog_refactor::scope
