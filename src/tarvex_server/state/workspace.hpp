// The language server's model of the project: the open documents, the index of the project's files and the
// bookkeeping of scans. One thread owns it; features receive it by reference.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/path.hpp"
#include "base/pool.hpp"
#include "tarvex_core/discovery.hpp"
#include "tarvex_project/index_cache.hpp"
#include "tarvex_project/loader.hpp"
#include "tarvex_project/mentions.hpp"
#include "tarvex_server/state/candidates.hpp"
#include "tarvex_server/state/caret_index.hpp"
#include "tarvex_server/state/discover.hpp"
#include "tarvex_server/state/document.hpp"
#include "tarvex_server/state/folder_times.hpp"
#include "tarvex_server/state/includes.hpp"
#include "tarvex_server/state/port_grace.hpp"
#include "tarvex_server/state/scan_trace.hpp"
#include "tarvex_server/state/settings.hpp"
#include "tarvex_server/state/views.hpp"
#include "vlog_semantic/workspace/facts.hpp"
#include "vlog_semantic/workspace/index.hpp"

namespace tarvex_server::state {

struct ReadAhead;
class FilesAhead;

// What the language server's index image keeps, in this order.
enum ImagePart : std::size_t { Resolution, CandidateStore, ImageParts };

using vlog_semantic::workspace::FileFacts;
using vlog_semantic::workspace::FileId;

// Keyed by the URI's text, in byte order.
using Documents = std::map<std::string, Document, std::less<>>;

struct OpenDocument {
  std::string_view uri;
  const Document* document = nullptr;
};

// What the analysis of an open buffer gives the index and the completion candidates.
struct BufferAnalysis {
  FileFacts facts;
  std::vector<std::string> words;  // ascending, without repeats

  // A buffer's digest with its words, which are those of its tokens already.
  static BufferAnalysis of(FileFacts facts) {
    BufferAnalysis analysis{.facts = std::move(facts)};
    analysis.words = analysis.facts.words;
    return analysis;
  }
};

// The paths whose text or digest a running scan took from open buffers, so that closing one of them makes the scan
// read that file again.
struct ScanAbsorbed {
  std::set<base::Path> paths;
  std::map<base::Path, base::Path> by_identity;  // canonical path to the first path recorded with it

  void record(const base::Path& path, const std::optional<base::Path>& other = std::nullopt,
              std::optional<base::Path> canonical = std::nullopt);
  void clear() {
    paths.clear();
    by_identity.clear();
  }
};

class Workspace {
 public:
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  // An index image still being written is written to its end.
  ~Workspace();

  // Documents.

  const Document* document(std::string_view uri) const;
  Document* document(std::string_view uri);
  // In URI order.
  std::vector<std::string> open_uris() const;
  // Replaces the document under the URI, forgets the view of its file and remembers the file's directory as opened.
  Document& install_document(std::string uri, Document document);
  // Remembers the file's directory as opened, as opening a document there does.
  void note_opened(const base::Path& file);
  // Whether there was one.
  bool close_document(std::string_view uri);
  // Each URI whose semantic colours moved since last asked, in URI order.
  std::vector<std::string> take_moved_colours();

  // The open document of a file: one under the same path, else one whose path leads to the same file, the least
  // path winning. Paths that differ only in letter case never name the same document.
  std::optional<OpenDocument> open_document_for_path(const base::Path& path) const;
  // Whether a document under another URI is open on the same file.
  bool has_other_document_for(std::string_view uri, const base::Path& path) const;
  // The path under which an open document answers for its file in a list of places: its own, or the index's
  // spelling when other documents are open on the same file; none when one of those answers instead, the one that
  // `open_document_for_path` finds for the index's spelling.
  std::optional<base::Path> answering_path(const std::string& uri, const Document& document) const;
  // The facts and words of an open buffer's analysis; none when no document is open for it or it is large.
  std::optional<BufferAnalysis> analysis_of(const base::Path& path) const;

  // Files of the project.

  // Under the index's own spelling, else under another spelling of the same file.
  std::optional<FileId> index_file_id(const base::Path& path) const;
  // The buffer of an open document, else the file on disk when it is UTF-8 and within `max_file_size`.
  std::optional<std::string> current_text(const base::Path& path) const;
  // The text and lines of a file that is not open; none when it is open or cannot be read.
  SharedView file_view(const base::Path& path) const;
  void forget_view(const base::Path& path) const { views_.forget(path); }
  void forget_views() const { views_.clear(); }
  // Open documents' canonical paths are remembered until this is called, as the server does for every request, or a
  // document is set or closed: a miss of the direct lookup then costs no file-system call per document.
  void forget_identities() const { identities_.clear(); }
  // The index's set of files changed, so the lookup of other spellings must be made again.
  void forget_canonical_index() const { canonical_index_.reset(); }

  // Scope: which files the project has.

  // From the client's setting, else from the configuration of the first root that names one.
  std::optional<base::Path> filelist_path() const;
  // The directory climbed `scope_depth` levels, never above the deepest root that holds it nor onto the root of
  // the file system or the home folder. A directory that no root holds is not climbed: it is its own project, or
  // the directory of the configuration that governs it, below the home folder.
  base::Path raised(const base::Path& directory) const;
  // Every opened directory raised: sorted, without repeats.
  std::vector<base::Path> raised_dirs() const;
  // The directories around the open files that make up the folder scope; empty when the scope is not made of them.
  std::vector<base::Path> scope_dirs() const;
  // Whether the scope takes only the sources right inside that directory of it, and nothing below: every one when
  // there are neither roots nor a depth to climb, and one that no root holds and no configuration makes a project.
  bool reads_alone(const base::Path& scope_dir) const;
  // Those of the configuration that governs the directory, then the client's.
  std::vector<std::string> walk_excludes(tarvex_core::Discovery& discovery, const base::Path& directory) const;
  // Installs new settings; true when the scope may have changed. A new cache location closes the cache.
  bool set_client_settings(IndexSettings settings);

  // The index cache.

  // Where the index cache lives, or none when there is to be none.
  std::optional<base::Path> cache_directory() const;
  // The files whose cached records a load keeps: those of the roots and of the scope's folders outside them, or
  // every one when a filelist, which may name files anywhere, is in force.
  tarvex_project::index_cache::RecordScope record_scope() const;
  // Loads the cache that the last scan chose, once.
  void open_store(ScanTrace* trace = nullptr);
  // Reads the file of the cache that the next store opens on a worker, so that a first scan reads it while it walks
  // or the start waits for the first open; and its index image too while the index is empty.
  void read_store_ahead();
  // Walks the directories of the first scan on a worker while the start waits for the first open, with the settings
  // in force now. Only a start that has nothing open yet walks ahead.
  void walk_ahead();
  // Something that the walk begun ahead may not have seen has happened meanwhile, such as a message served: the walk
  // and the files read after it are dropped.
  void forget_walk_ahead();
  // The walk begun ahead, when it walked exactly these directories with these excludes and the size cap in force;
  // none else, and the walk is dropped. The files read after a walk that is taken are handed to `in_hand`.
  std::optional<std::pair<Walking::Outcome, std::size_t>> take_walk_ahead(
      const std::vector<Walking::Directory>& directories,
      std::map<base::Path, base::Pool::Task<std::optional<ReadAhead>>>& in_hand);
  // When the walk begun ahead began: what it saw of a folder is as old as that.
  std::int64_t walk_ahead_began() const { return walk_ahead_began_; }
  // An index image read ahead, with the completion store it keeps, read after it on the same worker.
  struct ImageReadAhead {
    tarvex_project::loader::ImageAhead image;
    std::optional<Candidates> store;  // none when the image keeps none that reads
  };
  // The index image read ahead, when it is of `directory`; none else, and what was read ahead is dropped.
  std::optional<ImageReadAhead> take_image_ahead(const std::optional<base::Path>& directory);
  bool store_pending() const { return pending_store_.has_value(); }
  tarvex_project::IndexCache cache;
  // What the log is to be told of the cache files since last asked: each file that is no regular file, once.
  std::vector<std::string> take_cache_notes() { return std::exchange(cache_notes_, {}); }

  // The path as the index spells it, else as given.
  base::Path index_path_for(const base::Path& path) const;
  // The buffer of an open document, also one on the large-file path, else the file on disk.
  base::Result<std::string> text_of(const base::Path& path) const;
  // Whether two paths name one file; paths that differ only in letter case never do.
  static bool is_same_file(const base::Path& a, const base::Path& b);

  const WorkspaceIndex& index() const { return index_; }
  WorkspaceIndex& index() { return index_; }
  // Changes of the index that keep the census in step. Any other change of it must `forget_census`. A batch is
  // resolved on the scan's pool, and `tables_ready` reads the index's name tables beside it, as
  // `WorkspaceIndex::absorb` has it.
  void absorb(std::vector<FileFacts> facts, std::span<const base::Path> removed,
              std::optional<WorkspaceIndex::TablesReader> tables_ready = std::nullopt);
  bool update_facts(FileFacts facts);
  // `update_facts` of files the index holds, as one batch.
  void update_all_facts(std::vector<FileFacts> facts);
  void withdraw(const base::Path& path);
  // After a scan ran out of memory: the index as the last change that completed left it, with the candidates and the
  // include graph that a change may have left half made built again from it, as far as memory allows.
  void settle_short_index();
  // An index built whole elsewhere takes the place of this one.
  void adopt_index(WorkspaceIndex index);
  // Changes by `update_facts` and `withdraw` so far: what a scan absorbs is all there is while this stays.
  std::uint64_t index_edits() const { return index_edits_; }
  // Of the index as it stands: taken when first asked for, then kept in step until forgotten.
  const tarvex_project::Census& census() const;
  void forget_census() { census_.reset(); }
  const Documents& documents() const { return documents_; }
  Documents& documents() { return documents_; }
  // What the refactorings at a caret read, kept for the next request there.
  CaretIndex& caret_index() const { return caret_index_; }

  // The workspace folders, in the client's order.
  std::vector<base::Path> roots;
  // The client's offer of a place for the index cache.
  std::optional<base::Path> storage_path;
  // The user's home folder, which the folder scope never walks.
  std::optional<base::Path> home;
  // The directory of every file opened since the start: sorted, without repeats.
  std::vector<base::Path> opened;
  IndexSettings settings;
  // The completion candidates of the whole project.
  Candidates candidates;
  // The unit and macro names whose candidates buffers indexed with `Overlays::Later` left to be read again from the
  // index (`refresh_owed_names`) before anything reads or stores the candidates.
  candidates::NameDelta names_owed;
  // The include directives of the project's files and what they reach.
  IncludeGraph includes;
  // The last edit of each document inside a port list.
  port_grace::PortGrace port_grace;
  // The times of the folders the scans walked, to tell what changed on disk without the editor's file events.
  FolderTimes folder_times;
  // What a running scan took from open buffers.
  ScanAbsorbed absorbed;
  // The statistics of the last traced scan, until the server writes them.
  ScanTrace scan_trace;
  // Scans begun, whole or widening; saturates.
  std::uint32_t scan_count = 0;
  // Units of a directory walk in one scan step; the default when unset.
  std::optional<std::size_t> walk_budget;
  // Files of the work list that a scan keeps read or being read ahead of its steps; 32 a thread when unset.
  std::optional<std::size_t> read_ahead_window;
  // Threads that read and analyse a scan's files, counting the server's; one per processor when unset.
  std::optional<std::size_t> scan_threads;
  // Their pool, started by the first scan that reads a file.
  base::Pool& scan_pool();

  // Replaces the index image in the cache's directory with one of these parts for records with these checksums, in
  // index order. A worker writes it while the server goes on; the next scan, which may read or write the cache's
  // files, and the workspace's end wait for it. With no worker it is written here and now.
  void write_index_image(std::vector<std::uint64_t> records, std::string resolution, std::string candidates);
  // Waits until the index image being written, if any, is in place.
  void finish_image_write();

 private:
  friend struct ScanAccess;

  // The directory the next scan step opens the cache in, or none for no cache; unset when nothing is pending.
  std::optional<std::optional<base::Path>> pending_store_;
  // The cache file and the index image of `store_ahead_dir_`, read on a worker while a first scan walks, for the step
  // that opens the store.
  base::Pool::Task<tarvex_project::IndexCache::ReadAhead> store_ahead_;
  base::Pool::Task<std::optional<ImageReadAhead>> image_ahead_;
  std::optional<base::Path> store_ahead_dir_;
  // The walk of `walk_ahead_of_` with the cap `walk_ahead_cap_`, begun while the start waits, for the first scan.
  base::Pool::Task<std::pair<Walking::Outcome, std::size_t>> walk_ahead_;
  // The files of that walk, read once the walk and the cache's file read ahead are both in.
  std::shared_ptr<FilesAhead> files_ahead_;
  std::vector<Walking::Directory> walk_ahead_of_;
  std::uint64_t walk_ahead_cap_ = 0;
  std::int64_t walk_ahead_began_ = 0;  // nanoseconds since the epoch, as file times are
  std::vector<std::string> cache_notes_;
  std::set<std::string> noted_caches_;
  std::shared_ptr<base::Pool> scan_pool_;
  base::Pool::Task<bool> image_write_;
  Documents documents_;
  WorkspaceIndex index_;
  std::uint64_t index_edits_ = 0;
  // The index's digests before the change `absorb` makes, while it makes it.
  std::optional<std::vector<std::shared_ptr<const vlog_semantic::workspace::HeldFacts>>> held_before_;
  mutable std::optional<tarvex_project::Census> census_;
  mutable FileViews views_;
  mutable CaretIndex caret_index_;
  mutable std::optional<std::unordered_map<base::Path, base::Path>> canonical_index_;
  mutable std::map<std::string, std::optional<base::Path>, std::less<>> identities_;  // by URI

  const std::optional<base::Path>& identity_of(const std::string& uri, const Document& document) const;
};

}  // namespace tarvex_server::state
