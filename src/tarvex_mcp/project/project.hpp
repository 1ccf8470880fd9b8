// The project every tool works on: the source files of the roots, one stamp per indexed file and the index of
// their digests. It is loaded by the first call that needs it and brought up to date with the disk before every
// later one, reading again only the files whose metadata cannot vouch for them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "base/pool.hpp"
#include "base/result.hpp"
#include "tarvex_core/turn.hpp"
#include "tarvex_mcp/options.hpp"
#include "tarvex_mcp/project/analysis.hpp"
#include "tarvex_mcp/project/files.hpp"
#include "tarvex_project/record_table.hpp"
#include "vlog_refactor/scope/scope.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_mcp::project {

struct Refresh {
  std::uint64_t changed = 0;
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  bool walked = false;
  std::vector<std::string> recovered;  // what it did to the writes of others that the walk met

  // "Refresh { changed: 1, added: 0, removed: 0, walked: false }"
  std::string debug() const;
};

struct Unreadable {
  base::Path path;
  std::string message;
};

// What the tools read: the files below the roots, and those the filelist in force names wherever they lie, since
// shared IP often stands outside a project. They write below the roots only.
struct Reach {
  std::span<const base::Path> roots;
  std::span<const base::Path> listed;  // canonical: the files of the filelist in force; none without one

  bool holds(const base::Path& canonical) const;
};

struct SavedCache {
  base::Path file;
  std::uint64_t records;
};

class Project final : public vlog_refactor::scope::KnownFacts {
 public:
  // What goes to standard error on the way is appended to `log`. Unless the options say read-only, the writes of
  // others that its walks meet are finished, undone or waited for, as `waits` says.
  static Project load(const Options& options, std::string& log,
                      std::shared_ptr<tarvex_core::Waits> waits = std::make_shared<tarvex_core::Waits>());

  Refresh refresh(bool walk);

  Reach reach() const;
  // The canonical path that an agent's text names, which exists within the reach: relative to a root, or absolute.
  static base::Result<base::Path> resolve_existing(const Reach& reach, std::string_view text);
  // The same, and it must be a regular file.
  static base::Result<base::Path> resolve(const Reach& reach, std::string_view text);
  std::string relative(const base::Path& path) const;

  // The analysis of the file's current content, from the cache when its content is unchanged.
  base::Result<std::shared_ptr<const analysis::Analysis>> analysis(const base::Path& path);

  // The index's digest of the file, when `text` is exactly what was indexed.
  std::optional<vlog_semantic::workspace::FileFacts> facts_for(const base::Path& path, std::string_view text) override;
  // The index itself, for a scope over exactly the indexed files: its digests are not copied.
  const vlog_semantic::workspace::WorkspaceIndex* held_index() override { return &index; }
  bool indexed_from(const base::Path& path, std::string_view text) override;

  // Takes the digests of texts just written to indexed files, made from exactly those texts, so that the next
  // refresh only reads the files again to see that they still hold them.
  void wrote(std::vector<vlog_semantic::workspace::FileFacts> digests, std::span<const std::string_view> texts);

  // Writes `index-cache-mcp`; none without a cache directory, when the file holds exactly what it would write, or
  // when the filelist in force could not be read.
  std::optional<base::Result<SavedCache>> save_cache() const;

  std::vector<base::Path> roots;
  std::optional<base::Path> filelist;
  std::optional<base::Path> index_cache;
  files::FileSet files;
  std::vector<Unreadable> unreadable;
  std::map<base::Path, files::Stamp> stamps;  // exactly the indexed files
  vlog_semantic::workspace::WorkspaceIndex index;
  analysis::Analyses analyses;
  files::Instant last_walk;
  bool walked = false;  // the files were discovered during the current call
  // Every indexed file's record stands in `index-cache-mcp`, which held nothing else, and no file changed since.
  bool cache_current = false;
  // The cached records the load took, by path: written again as they stand while their file holds the content
  // they were made from, instead of being decoded and encoded anew.
  std::map<base::Path, tarvex_project::TakenRecord> taken;
  // Where the load and refreshes read and analyse files side by side.
  std::shared_ptr<base::Pool> pool;
  // The server's waits for other programs' writes, shared by its recoveries and its own writes.
  std::shared_ptr<tarvex_core::Waits> waits = std::make_shared<tarvex_core::Waits>();
  bool recovers = false;  // the writes of others are recovered: the server may write
};

// Tells at once, not with the answer, that a recovery waits for another program's write in `directory`: the wait may be
// long enough for the user to wonder.
void say_waiting(const base::Path& directory);

// The project's digests, and what later steps of one tool call need of the analyses it has made so far: a scope
// the call builds takes their models instead of analysing the same texts again, and lines are counted once. Tokens
// and trees are not kept, so a call over many files holds little more than their texts.
class CallFacts final : public vlog_refactor::scope::KnownFacts {
 public:
  explicit CallFacts(Project& project) : project_(project) {}

  void keep(const base::Path& path, const analysis::Analysis& analysis);
  // The line index of the kept analysis of the path, when it was made from exactly this text.
  const vlog_parser::LineIndex* lines_of(const base::Path& path, std::string_view text) const;

  std::optional<vlog_semantic::workspace::FileFacts> facts_for(const base::Path& path, std::string_view text) override {
    return project_.facts_for(path, text);
  }
  const vlog_semantic::workspace::WorkspaceIndex* held_index() override { return project_.held_index(); }
  bool indexed_from(const base::Path& path, std::string_view text) override {
    return project_.indexed_from(path, text);
  }
  // Handed over once: a second scope of the call analyses the text itself.
  std::optional<vlog_semantic::Semantics> model_for(const base::Path& path, std::string_view text) override;
  void digested_after(const vlog_semantic::workspace::FileFacts& facts, std::string_view text) override;
  // The digest a check made of exactly this text of the path.
  std::optional<vlog_semantic::workspace::FileFacts> digest_after(const base::Path& path, std::string_view text) const;

 private:
  struct Made {
    std::string text;
    std::optional<vlog_semantic::Semantics> semantics;
    vlog_parser::LineIndex lines;
  };
  Made* made(const base::Path& path, std::string_view text);

  struct Digested {
    std::uint64_t hash;  // of the text
    vlog_semantic::workspace::FileFacts facts;
  };

  Project& project_;
  std::map<base::Path, Made> made_;
  std::map<base::Path, Digested> digested_;  // the last of each path
};

}  // namespace tarvex_mcp::project
