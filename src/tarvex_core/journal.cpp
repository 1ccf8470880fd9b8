#include "tarvex_core/journal.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <iterator>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/os/append.hpp"
#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "tarvex_core/roots.hpp"

namespace tarvex_core::journal {
namespace {

namespace os = base::os;

// `.tarvex-write.{process}.{counter}`
constexpr std::string_view Prefix = ".tarvex-write.";
constexpr std::string_view Header = "tarvex-write 1\n";
// Every field ends with a NUL byte, which no path holds: `T` target hash per target, then `S` temporary per target
// and `C`; a write turned back adds `B` index temporary new-hash per target replaced, then `U`. A journal cut short
// loses only its last fields: without the final `C` it is no commitment, and without `U` no turning back.
constexpr char End = '\0';
constexpr std::string_view None = "-";

std::string field(std::string_view text) { return std::string(text) + End; }

std::string hash_text(const std::optional<std::uint64_t>& hash) {
  return hash ? fmt::format("{:016x}", *hash) : std::string(None);
}

std::optional<std::uint64_t> hash_of(std::string_view text) {
  std::uint64_t hash = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hash, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return hash;
}

std::optional<std::uint32_t> process_of(std::string_view name) {
  if (!name.starts_with(Prefix)) return std::nullopt;
  name.remove_prefix(Prefix.size());
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
  if (error != std::errc() || end == name.data() || end == name.data() + name.size() || *end != '.') {
    return std::nullopt;
  }
  return id;
}

}  // namespace

bool names_a_write(std::string_view name) { return name == LockName || process_of(name).has_value(); }

namespace {

// How a target that was replaced gets its old text back.
struct Back {
  std::optional<base::Path> temporary;  // the old text staged; none for a file the write created, which goes
  std::uint64_t after = 0;              // hash of the new text
};

struct Entry {
  base::Path target;
  std::optional<std::uint64_t> before;  // hash; none for a file to create
  std::optional<base::Path> temporary;
  std::optional<Back> back;
};

struct Parsed {
  std::vector<Entry> entries;
  bool committed = false;
  bool turned_back = false;
};

Parsed parse(std::string_view bytes) {
  Parsed parsed;
  if (!bytes.starts_with(Header)) return parsed;
  bytes.remove_prefix(Header.size());
  std::vector<std::string_view> fields;
  for (std::size_t end = bytes.find(End); end != std::string_view::npos; end = bytes.find(End)) {
    fields.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  std::size_t staged = 0;
  std::vector<std::pair<std::size_t, Back>> backs;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == "T" && i + 2 < fields.size() && !parsed.committed) {
      parsed.entries.push_back({.target = base::Path(std::string(fields[i + 1])), .before = hash_of(fields[i + 2])});
      i += 2;
    } else if (fields[i] == "S" && i + 1 < fields.size() && staged < parsed.entries.size()) {
      parsed.entries[staged++].temporary = base::Path(std::string(fields[++i]));
    } else if (fields[i] == "C" && staged == parsed.entries.size()) {
      parsed.committed = true;
    } else if (fields[i] == "B" && i + 3 < fields.size() && parsed.committed) {
      std::size_t index = 0;
      const std::string_view number = fields[i + 1];
      const bool read = std::from_chars(number.data(), number.data() + number.size(), index).ec == std::errc();
      const std::optional<std::uint64_t> after = hash_of(fields[i + 3]);
      if (read && index < parsed.entries.size() && after) {
        const std::string_view temporary = fields[i + 2];
        backs.push_back({index, Back{.temporary = temporary == None ? std::nullopt
                                                                    : std::optional(base::Path(std::string(temporary))),
                                     .after = *after}});
      }
      i += 3;
    } else if (fields[i] == "U" && parsed.committed) {
      parsed.turned_back = true;
    }
  }
  if (parsed.turned_back) {
    for (auto& [index, back] : backs) parsed.entries[index].back = std::move(back);
  }
  return parsed;
}

std::optional<std::uint64_t> hash_now(const base::Path& path) {
  const base::Result<std::string> now = os::read_bytes(path);
  return now ? std::optional(base::fnv1a(*now)) : std::nullopt;
}

// Whether the target still holds what the journal says it held before the write.
bool untouched(const Entry& entry) {
  if (!entry.before) return !os::link_metadata(entry.target);
  return hash_now(entry.target) == entry.before;
}

// Temporary files of the process beside the target: `.{name}.{process}.{counter}.tarvex-tmp`.
void remove_temporaries(const base::Path& target, std::uint32_t process) {
  const std::optional<base::Path> directory = target.parent();
  const std::optional<std::string_view> name = target.file_name();
  if (!directory || !name) return;
  const std::string prefix = fmt::format(".{}.{}.", *name, process);
  const base::Result<os::Listing> listing = os::list_directory(*directory);
  if (!listing) return;
  for (const std::string& entry : listing->names) {
    if (!entry.starts_with(prefix) || !entry.ends_with(".tarvex-tmp")) continue;
    const base::Path path = directory->join(base::Path(entry));
    const base::Result<os::Metadata> metadata = os::link_metadata(path);
    if (metadata && metadata->kind == os::FileKind::File) static_cast<void>(os::remove_file(path));
  }
}

std::string left_as_it_is(std::span<const base::Path> roots, const base::Path& target) {
  return fmt::format("left `{}` as it is: it changed after an interrupted write", relative(roots, target));
}

// Each temporary file still there replaces its target; what an editor saved since then is kept instead.
void finish(std::span<const base::Path> roots, const Parsed& parsed, std::vector<std::string>& said) {
  std::size_t finished = 0;
  for (const Entry& entry : parsed.entries) {
    if (!entry.temporary || !os::link_metadata(*entry.temporary)) continue;  // replaced before the end
    // The old text that an exchange took out of the target's place: replaced before the end too.
    if (entry.before && hash_now(*entry.temporary) == entry.before) continue;
    if (!untouched(entry) || !os::rename(*entry.temporary, entry.target)) {
      said.push_back(left_as_it_is(roots, entry.target));
      continue;
    }
    ++finished;
  }
  said.push_back(fmt::format("finished an interrupted write of {} files, {} of them replaced now",
                             parsed.entries.size(), finished));
}

// Each target that still holds its new text gets its old one again; one the write created goes.
void put_back(std::span<const base::Path> roots, const Parsed& parsed, std::vector<std::string>& said) {
  std::size_t restored = 0;
  for (const Entry& entry : parsed.entries) {
    if (!entry.back) continue;
    const Back& back = *entry.back;
    if (hash_now(entry.target) != back.after) {
      if (!untouched(entry)) said.push_back(left_as_it_is(roots, entry.target));
      continue;
    }
    const base::Result<void> done =
        back.temporary ? os::rename(*back.temporary, entry.target) : os::remove_file(entry.target);
    if (!done) {
      said.push_back(left_as_it_is(roots, entry.target));
      continue;
    }
    ++restored;
  }
  said.push_back(
      fmt::format("undid an interrupted write of {} files, {} of them put back now", parsed.entries.size(), restored));
}

// The locks of the directories of the journal's targets besides its own, which writers of those files take: none
// of them writes while the journal is ended, and what its writer's end left there goes. None while one is held.
std::optional<std::vector<os::FileLock>> targets_turn(const Parsed& parsed, const base::Path& journal, Waits& waits) {
  std::vector<base::Path> directories;
  for (const Entry& entry : parsed.entries) {
    const std::optional<base::Path> directory = entry.target.parent();
    if (directory && *directory != journal.parent()) directories.push_back(*directory);
  }
  std::ranges::sort(directories);
  directories.erase(std::ranges::unique(directories).begin(), directories.end());
  std::vector<os::FileLock> locks;
  for (const base::Path& directory : directories) {
    base::Result<os::LockAttempt> attempt = waits.take(directory, true);
    // A directory that takes no lock file takes no writer's either.
    if (!attempt) continue;
    if (!attempt->lock) return std::nullopt;
    locks.push_back(std::move(*attempt->lock));
  }
  return locks;
}

void recover_journal(std::span<const base::Path> roots, const base::Path& path, std::uint32_t process, Waits& waits,
                     std::vector<std::string>& said) {
  const base::Result<std::string> bytes = os::read_bytes(path);
  if (!bytes) return;
  const Parsed parsed = parse(*bytes);
  // Half of a write is never finished or undone: a journal that reaches outside the roots waits for a program
  // that reads them all.
  for (const Entry& entry : parsed.entries) {
    if (!root_of(roots, entry.target)) {
      said.push_back(fmt::format("left the interrupted write `{}` as it is: it also names `{}`, outside the roots",
                                 relative(roots, path), entry.target.display()));
      return;
    }
  }
  const std::optional<std::vector<os::FileLock>> turn = targets_turn(parsed, path, waits);
  if (!turn) return;
  if (parsed.turned_back) {
    put_back(roots, parsed, said);
  } else if (parsed.committed) {
    finish(roots, parsed, said);
  } else {
    said.push_back(
        fmt::format("undid an interrupted write of {} files; none had been replaced", parsed.entries.size()));
  }
  // What is still staged, or was staged when the process ended, is of no use now.
  for (const Entry& entry : parsed.entries) remove_temporaries(entry.target, process);
  static_cast<void>(os::remove_file(path));
}

// A file or folder that could not be brought to the disk, and why.
struct Unsynced {
  base::Path path;
  std::string error;
};

// The directories that hold the files, so that the names made, replaced or removed there reach the disk; those
// that could not be synced.
std::vector<Unsynced> sync_directories(std::span<const base::Path> files) {
  std::vector<base::Path> directories;
  for (const base::Path& file : files) directories.push_back(file.parent().value_or(base::Path(".")));
  std::ranges::sort(directories);
  const auto [end, last] = std::ranges::unique(directories);
  directories.erase(end, last);
  std::vector<Unsynced> unsynced;
  for (const base::Path& directory : directories) {
    if (const base::Result<void> synced = os::sync(directory); !synced) {
      unsynced.push_back({.path = directory, .error = synced.error()});
    }
  }
  return unsynced;
}

class Journal {
 public:
  static base::Result<Journal> begin(const base::Path& directory, std::span<const Write> writes) {
    static std::atomic<std::uint64_t> counter = 0;
    std::string text(Header);
    for (const Write& write : writes) {
      const std::optional<std::uint64_t> before =
          write.before ? std::optional(base::fnv1a(*write.before)) : std::nullopt;
      text += field("T") + field(write.target.display()) + field(hash_text(before));
    }
    for (int attempt = 0; attempt < 32; ++attempt) {
      const base::Path path = directory.join(base::Path(fmt::format("{}{}.{}", Prefix, os::process_id(), counter++)));
      std::optional<os::NewFile> file = TRY(os::NewFile::create(path, 0644));
      if (!file) continue;
      Journal journal(path);
      TRY(file->write_and_close(text));
      return journal;
    }
    return base::fail(fmt::format("no free journal name in {}", directory.display()));
  }

  Journal(Journal&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  // In this process the write has ended, however it went; only a put-back that failed stays, for a later program
  // to try again.
  ~Journal() {
    if (!path_.empty()) static_cast<void>(os::remove_file(path_));
  }

  void keep() { path_ = {}; }

  // The write has ended well.
  std::optional<Leftover> end() { return remove_own(std::exchange(path_, {})); }

  base::Result<void> append(std::string_view fields) {
    os::AppendFile file = TRY(os::AppendFile::open(path_));
    return file.append(fields);
  }

  // The fields that commit to replacements, which must not reach the disk before the staged texts they name: after
  // a power cut those could be empty. All of it is on the disk before any replacement. A failure names what it
  // failed on: the file whose new text it was, the journal or a folder.
  base::Result<void, Unsynced> append_on_disk(std::string_view fields, std::span<const StagedWrite* const> staged) {
    std::vector<base::Path> names = {path_};
    for (const StagedWrite* write : staged) {
      if (const base::Result<void> synced = os::sync(write->temporary()); !synced) {
        return base::fail(Unsynced{.path = write->target(),
                                   .error = fmt::format("cannot sync its new text to the disk ({})", synced.error())});
      }
      names.push_back(write->temporary());
    }
    if (const base::Result<void> appended = append(fields); !appended) {
      return base::fail(Unsynced{.path = path_, .error = appended.error()});
    }
    if (const base::Result<void> synced = os::sync(path_); !synced) {
      return base::fail(
          Unsynced{.path = path_, .error = fmt::format("cannot sync the journal to the disk ({})", synced.error())});
    }
    if (std::vector<Unsynced> unsynced = sync_directories(names); !unsynced.empty()) {
      return base::fail(
          Unsynced{.path = std::move(unsynced.front().path),
                   .error = fmt::format("cannot sync the folder to the disk ({})", unsynced.front().error)});
    }
    return {};
  }

  const base::Path& path() const { return path_; }

 private:
  explicit Journal(base::Path path) : path_(std::move(path)) {}

  base::Path path_;
};

std::vector<base::Path> targets_of(std::span<const Write> writes) {
  std::vector<base::Path> targets;
  for (const Write& write : writes) targets.push_back(write.target);
  return targets;
}

// Whether the target holds another text than the write's new one, read as it is now.
bool saved_since(const base::Path& target, std::string_view written) {
  const base::Result<std::string> bytes = os::read_bytes(target);
  return bytes && *bytes != written;
}

// The first `failure.replaced` targets get their old texts again, through the journal, so that the end of the
// process in the middle of it is put back by the next program too.
Failure turn_back(Journal& journal, std::span<const Write> writes, Failure failure, Replace replace) {
  std::vector<std::optional<StagedWrite>> restores(failure.replaced);
  std::vector<std::optional<std::string>> kept(failure.replaced);
  std::vector<const StagedWrite*> staged_texts;
  std::string record;
  for (std::size_t i = 0; i < failure.replaced; ++i) {
    const Write& write = writes[i];
    if (write.before) {
      // By exchange, and only while the target holds the new text: a save into it since its replacement stays.
      base::Result<StagedWrite> staged = StagedWrite::stage(write.target, *write.before, {.bytes = write.after});
      if (!staged) {
        kept[i] = staged.error();
        continue;
      }
      restores[i].emplace(std::move(*staged));
      staged_texts.push_back(&*restores[i]);
    }
    const std::string staged_as = restores[i] ? restores[i]->temporary().display() : std::string(None);
    record += field("B") + field(fmt::format("{}", i)) + field(staged_as) + field(hash_text(base::fnv1a(write.after)));
  }
  // Should this fail, the targets are still put back; only the end of the process now would finish the write.
  static_cast<void>(journal.append_on_disk(record + field("U"), staged_texts));
  bool retry_later = false;
  for (std::size_t i = 0; i < failure.replaced; ++i) {
    if (kept[i]) continue;
    const base::Result<void> back = restores[i] ? replace(*restores[i]) : os::remove_file(writes[i].target);
    if (back) continue;
    kept[i] = back.error();
    // A save since the replacement stays where it is, and leaves nothing for a later program to put back: the old
    // text staged goes.
    if (saved_since(writes[i].target, writes[i].after)) continue;
    // The journal names the old text staged; both stay, so that the next program to read the files puts it back.
    if (restores[i]) restores[i]->keep();
    retry_later = true;
  }
  if (retry_later) journal.keep();
  static_cast<void>(sync_directories(targets_of(writes.first(failure.replaced))));
  for (std::size_t i = 0; i < failure.replaced; ++i) {
    if (kept[i]) failure.kept.emplace_back(writes[i].target, std::move(*kept[i]));
  }
  return failure;
}

// A target that was read, unless it has another name as well. One that cannot be looked at fails when it is staged.
base::Result<void> of_one_name(const Write& write) {
  if (!write.before) return {};
  const base::Result<os::Metadata> now = os::metadata(write.target);
  return now ? has_one_name(write.target, *now) : base::Result<void>();
}

// Whether a file to create is still missing, just before it is made. A target that was read is checked by its
// replacement (`StagedWrite::expect`).
base::Result<void> still_missing(const Write& write) {
  if (!write.before && os::link_metadata(write.target)) {
    return base::fail(std::string("created by another program meanwhile"));
  }
  return {};
}

}  // namespace

std::optional<base::Path> directory_for(std::span<const base::Path> roots, const base::Path& first) {
  return root_of(roots, first);
}

base::Result<Leftovers, Failure> write_all(const os::FileLock& turn, std::span<const Write> writes) {
  return write_all(turn, writes, [](StagedWrite& staged) { return staged.commit(); });
}

// Every new text waits in a temporary file beside its target before any target is replaced, so that a full disk,
// a directory that refuses new files or a name too long for its temporary file stops the write while nothing has
// changed. Only a failed replacement is left, and it turns the write back.
base::Result<Leftovers, Failure> write_all(const os::FileLock& turn, std::span<const Write> writes, Replace replace) {
  if (writes.empty()) return Leftovers();
  const base::Path directory = turn.path().parent().value_or(base::Path());
  base::Result<Journal> journal = Journal::begin(directory, writes);
  if (!journal) return base::fail(Failure{.failed = writes.front().target, .error = journal.error()});
  std::vector<StagedWrite> staged;
  staged.reserve(writes.size());
  for (const Write& write : writes) {
    if (const base::Result<void> one = of_one_name(write); !one) {
      return base::fail(Failure{.failed = write.target, .error = one.error()});
    }
    // An editor's save since the check would be lost under the new text.
    base::Result<StagedWrite> stage =
        write.before ? StagedWrite::stage(write.target, write.after, {.bytes = *write.before, .looked = write.looked})
                     : StagedWrite::stage(write.target, write.after);
    if (!stage) return base::fail(Failure{.failed = write.target, .error = stage.error()});
    staged.push_back(std::move(*stage));
  }
  std::string record;
  std::vector<const StagedWrite*> staged_texts;
  for (const StagedWrite& write : staged) {
    record += field("S") + field(write.temporary().display());
    staged_texts.push_back(&write);
  }
  // As a database's journal: what a power cut must not lose is on the disk before the first replacement.
  if (base::Result<void, Unsynced> committed = journal->append_on_disk(record + field("C"), staged_texts); !committed) {
    return base::fail(
        Failure{.failed = std::move(committed.error().path), .error = std::move(committed.error().error)});
  }
  for (std::size_t i = 0; i < writes.size(); ++i) {
    base::Result<void> replaced = still_missing(writes[i]);
    if (replaced) replaced = replace(staged[i]);
    if (!replaced) {
      return base::fail(turn_back(
          *journal, writes, Failure{.failed = writes[i].target, .error = replaced.error(), .replaced = i}, replace));
    }
  }
  // The write is done whatever this finds: a directory that cannot be synced has its names replaced all the same,
  // only a power cut may still take the change back, which the user is told.
  Leftovers left;
  for (Unsynced& unsynced : sync_directories(targets_of(writes))) {
    left.push_back(
        {.path = std::move(unsynced.path), .error = std::move(unsynced.error), .kind = Leftover::Kind::Unsynced});
  }
  for (const StagedWrite& write : staged) {
    if (write.leftover()) left.push_back(*write.leftover());
  }
  if (std::optional<Leftover> journal_left = journal->end()) left.push_back(std::move(*journal_left));
  std::vector<std::optional<std::uint64_t>> read_as;
  for (const Write& write : writes)
    read_as.push_back(write.looked ? std::optional(write.looked->number) : std::nullopt);
  std::ranges::move(remove_old_texts(targets_of(writes), left, nullptr, read_as), std::back_inserter(left));
  return left;
}

Recovery::Recovery(std::vector<base::Path> roots, Waits& waits, Waiting waiting)
    : roots_(std::move(roots)), waits_(waits), waiting_(std::move(waiting)) {}

void Recovery::above(const base::Path& directory) {
  for (std::optional<base::Path> at = directory; at && !at->empty(); at = at->parent()) {
    if (!seen_.insert(*at).second) continue;
    const bool lock_file = os::link_metadata(at->join(base::Path(std::string(LockName)))).has_value();
    if (lock_file) examine(*at, true, {}, false);
  }
}

void Recovery::listed(const base::Path& directory, std::span<const std::string> names) {
  if (!seen_.insert(directory).second) return;
  bool lock_file = false;
  std::vector<std::string> journals;
  for (const std::string& name : names) {
    if (name == LockName) lock_file = true;
    if (process_of(name)) journals.push_back(name);
  }
  if (lock_file || !journals.empty()) examine(directory, lock_file, std::move(journals), true);
}

// A lock file that holds a mark was left by a writer that ended holding it: the others it held go too, as each is
// taken and let go, unless a writer holds it now. Those above stay, as one may stand beside the writer's journal,
// which a reader climbing there finds by its lock file.
void Recovery::let_go_of_the_rest(const base::Path& directory, std::string_view mark) {
  for (const base::Path& other : locked_with(mark)) {
    if (directory.starts_with(other)) continue;
    static_cast<void>(os::FileLock::try_take(other.join(base::Path(std::string(LockName))), false));
  }
}

// Under the turn no writer starts, so the journals there are of writers that have ended. Where a lock file stood, a
// writer was at work when the names were listed, and they are listed again once it is done.
void Recovery::examine(const base::Path& directory, bool lock_file, std::vector<std::string> journals, bool listed) {
  ++met_;
  bool waited = false;
  const base::Result<os::LockAttempt> attempt = waits_.take(directory, true, [&] {
    waited = true;
    if (waiting_) waiting_(directory);
  });
  if (attempt && attempt->state == os::LockState::Held) {
    // A writer given up on before was told of then.
    if (waited) {
      said_.push_back(fmt::format("another program has been writing in {} for {} s; read it as it is",
                                  directory.display(), waits_.patience().count() / 1000.0));
    }
    return;
  }
  if (attempt && attempt->lock) let_go_of_the_rest(directory, attempt->lock->marked());
  if (!attempt || !attempt->lock) {
    // Where no lock file can be made, no writer could take its turn either.
    if (!journals.empty()) {
      said_.push_back(fmt::format("left the interrupted writes in {} as they are: {}", directory.display(),
                                  attempt ? std::string("no turn") : attempt.error()));
    }
    return;
  }
  if (lock_file || !listed) {
    journals.clear();
    if (const base::Result<os::Listing> listing = os::list_directory(directory)) {
      for (const std::string& name : listing->names) {
        if (process_of(name)) journals.push_back(name);
      }
    }
  }
  std::ranges::sort(journals);
  std::vector<base::Path> roots = roots_;
  roots.push_back(directory);
  for (const std::string& name : journals) {
    const base::Path path = directory.join(base::Path(name));
    const base::Result<os::Metadata> metadata = os::link_metadata(path);
    if (!metadata || metadata->kind != os::FileKind::File) continue;
    recover_journal(roots, path, *process_of(name), waits_, said_);
  }
}

std::vector<std::string> recover(std::span<const base::Path> roots, Waits& waits, Recovery::Waiting waiting) {
  // The journal names canonical paths.
  std::vector<base::Path> canonical;
  for (const base::Path& root : roots) canonical.push_back(os::canonical(root).value_or(root));
  Recovery recovery(canonical, waits, std::move(waiting));
  for (const base::Path& root : canonical) {
    if (const base::Result<os::Listing> listing = os::list_directory(root)) recovery.listed(root, listing->names);
    if (const std::optional<base::Path> parent = root.parent()) recovery.above(*parent);
  }
  return recovery.take_said();
}

std::vector<std::string> recover(std::span<const base::Path> roots) {
  Waits waits;
  return recover(roots, waits);
}

}  // namespace tarvex_core::journal
