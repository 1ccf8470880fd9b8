#include "tarvex_core/atomic.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <vector>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/hash.hpp"
#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "tarvex_core/turn.hpp"

namespace tarvex_core {
namespace {

namespace os = base::os;
using base::fail;
using base::Path;
using base::Result;

constexpr int MaxAttempts = 32;

constexpr std::string_view TemporarySuffix = ".tarvex-tmp";
// What came back from a target when a write put it back, which holds the new text or a save into it. No longer
// than the staged name's, so that the rename to it cannot fail for the name's length where staging did not: the
// text would then stay under its staged name, where a later write takes it for one cut short.
constexpr std::string_view KeptSuffix = ".tarvex-put";
static_assert(KeptSuffix.size() <= TemporarySuffix.size());

// What the name of a staged text tells: `.{name}.{process}.{counter}`, then `-{hash}` of the text it is to replace
// when there is one and, for a text that no journal names, `-{hash}` of the text staged and `-{number}` of the file
// it is to replace (its inode), before the suffix.
struct StagedName {
  std::string_view name;  // of the file it is for
  std::uint32_t process = 0;
  std::optional<std::uint64_t> replaces;
  std::optional<std::uint64_t> stages;
  std::optional<std::uint64_t> replaced_file;
};

// The names can be guessed, which is safe because the file is created exclusively.
Path next_temporary(const Path& target, std::optional<std::uint64_t> replaces, std::optional<std::uint64_t> stages,
                    std::optional<std::uint64_t> replaced_file) {
  static std::atomic<std::uint64_t> counter = 0;
  std::string hashes;
  for (const std::optional<std::uint64_t>& hash : {replaces, stages, replaced_file}) {
    if (hash) hashes += fmt::format("-{:016x}", *hash);
  }
  return target.parent()->join(
      fmt::format(".{}.{}.{}{}{}", *target.file_name(), os::process_id(), counter++, hashes, TemporarySuffix));
}

// Whether the file name is longer than a folder entry may be: 255 bytes on Linux's file systems, 255 UTF-16 units
// on Windows', which a name of as many bytes never exceeds.
bool longer_than_an_entry(const Path& path) {
  constexpr std::size_t EntryLimit = 255;
  return path.file_name() && path.file_name()->size() > EntryLimit;
}

bool is_number(std::string_view text) { return !text.empty() && std::ranges::all_of(text, base::is_digit); }

constexpr std::size_t HashDigits = 16;

// The `-{hash}` at the end of `text`, which it takes off.
std::optional<std::uint64_t> take_hash(std::string_view& text) {
  if (text.size() <= HashDigits || text[text.size() - HashDigits - 1] != '-') return std::nullopt;
  const std::string_view digits = text.substr(text.size() - HashDigits);
  std::uint64_t hash = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hash, 16);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  text.remove_suffix(HashDigits + 1);
  return hash;
}

// The `.{number}` at the end of `text`, which it takes off.
std::optional<std::uint32_t> take_number(std::string_view& text) {
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || !is_number(text.substr(dot + 1))) return std::nullopt;
  std::uint32_t number = 0;
  const std::string_view digits = text.substr(dot + 1);
  if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc()) return std::nullopt;
  text = text.substr(0, dot);
  return number;
}

// Read from the end, as the file's own name may hold dots and dashes.
std::optional<StagedName> staged_name(std::string_view entry) {
  if (!entry.ends_with(TemporarySuffix)) return std::nullopt;
  entry.remove_suffix(TemporarySuffix.size());
  StagedName staged;
  std::vector<std::uint64_t> fields;
  while (fields.size() < 3) {
    const std::optional<std::uint64_t> field = take_hash(entry);
    if (!field) break;
    fields.insert(fields.begin(), *field);
  }
  if (fields.size() == 2) return std::nullopt;
  if (!fields.empty()) staged.replaces = fields[0];
  if (fields.size() == 3) {
    staged.stages = fields[1];
    staged.replaced_file = fields[2];
  }
  const std::optional<std::uint32_t> counter = take_number(entry);
  const std::optional<std::uint32_t> process = counter ? take_number(entry) : std::nullopt;
  if (!process || entry.size() < 2 || !entry.starts_with('.')) return std::nullopt;
  staged.name = entry.substr(1);
  staged.process = *process;
  return staged;
}

}  // namespace

bool may_replace(const Path& path, const os::Metadata& metadata) {
  return (metadata.permissions & 0222) != 0 && os::may_write(path);
}

Result<void> has_one_name(const Path& path, const os::Metadata& metadata) {
  if (metadata.links <= 1) return {};
  return fail(fmt::format("{} has {} hard links, which a replacement would split", path.display(), metadata.links));
}

Result<StagedWrite> StagedWrite::stage(const Path& path, std::string_view bytes) {
  return stage_with(path, [&](os::NewFile& file) { return file.write_and_close(bytes); });
}

Result<StagedWrite> StagedWrite::stage(const Path& path, std::string_view bytes, const AsRead& replacing) {
  StagedWrite staged = TRY(stage_resolved(os::canonical(path).value_or(path), bytes, replacing, Journaled::Yes));
  staged.expect(replacing);
  return staged;
}

Result<StagedWrite> StagedWrite::stage_with(const Path& path, Fill fill) {
  return stage_resolved(os::canonical(path).value_or(path), fill, nullptr);
}

Result<StagedWrite> StagedWrite::stage_resolved(const Path& target, std::string_view bytes, const AsRead& replacing,
                                                Journaled journaled) {
  const std::uint64_t hash = base::fnv1a(bytes);
  StagedWrite staged = TRY(stage_resolved(
      target, [&](os::NewFile& file) { return file.write_and_close(bytes); }, &replacing,
      journaled == Journaled::No ? std::optional(hash) : std::nullopt));
  staged.staged_hash_ = hash;
  return staged;
}

Result<StagedWrite> StagedWrite::stage_resolved(const Path& target, Fill fill, const AsRead* replacing,
                                                std::optional<std::uint64_t> stages) {
  const Result<os::Metadata> existing = os::metadata(target);
  // Renamed over, a FIFO or a device (through a link, /dev/zero itself) would be replaced by a plain file.
  if (existing && existing->kind != os::FileKind::File) {
    return fail(fmt::format("{} is not a regular file", target.display()));
  }
  if (existing && !may_replace(target, *existing)) {
    return fail(fmt::format("{} is read-only", target.display()));
  }
  // Nobody else may open it until it has the permissions of the file it replaces.
  const std::optional<std::uint64_t> replaces = replacing ? std::optional(base::fnv1a(replacing->bytes)) : std::nullopt;
  return existing ? stage_beside(target, 0600, &*existing, fill, replaces, stages)
                  : stage_beside(target, 0666, nullptr, fill, replaces, stages);
}

Result<StagedWrite> StagedWrite::stage_beside(const Path& target, std::uint32_t permissions, const os::Metadata* model,
                                              Fill fill, std::optional<std::uint64_t> replaces,
                                              std::optional<std::uint64_t> stages) {
  if (!target.file_name()) return fail("no file name to write");
  std::optional<std::uint64_t> replaced_file = stages && model ? std::optional(model->number) : std::nullopt;
  if (longer_than_an_entry(next_temporary(target, replaces, stages, replaced_file))) {
    // A long target name that a staged name with every field would not fit: that name then tells only what the
    // text replaces, and the next write in the folder keeps it unless it holds exactly that.
    stages = std::nullopt;
    replaced_file = std::nullopt;
  }
  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    const Path temporary = next_temporary(target, replaces, stages, replaced_file);
    std::optional<os::NewFile> file = TRY(os::NewFile::create(temporary, permissions));
    if (!file) continue;
    StagedWrite staged(target, temporary);
    // Renamed into place, a file without the target's owner, permissions and attributes would change them:
    // another user's file would become this user's, and an access list would no longer say who may write it.
    if (const Result<void> kept = model ? file->copy_attributes(target) : Result<void>(); !kept) {
      return fail(
          fmt::format("{} cannot be replaced with its extended attributes kept ({})", target.display(), kept.error()));
    }
    if (model && !file->copy_access(*model)) {
      return fail(fmt::format("{} cannot be replaced with its owner and permissions kept", target.display()));
    }
    TRY(fill(*file));
    return staged;
  }
  return fail(fmt::format("no free temp file name beside {} after {} tries", target.display(), MaxAttempts));
}

StagedWrite::~StagedWrite() {
  // A temporary file that cannot be removed is left behind; the source is untouched either way.
  if (!temporary_.empty()) static_cast<void>(os::remove_file(temporary_));
}

Result<void> StagedWrite::commit() {
  if (as_read_) {
    const os::Exchange exchanged = TRY(exchange_checked(*as_read_));
    if (exchanged == os::Exchange::Done) return {};
    // Without an exchange a save between this look and the rename is lost.
    TRY(still_holds(target_, as_read_->looked, as_read_->bytes));
  }
  TRY(os::rename(temporary_, target_));
  temporary_ = {};
  return {};
}

// After the exchange the temporary name holds what stood at the target.
Result<os::Exchange> StagedWrite::exchange_checked(const AsRead& as_read) {
  if (TRY(os::exchange(temporary_, target_)) == os::Exchange::Unsupported) return os::Exchange::Unsupported;
  const Result<void> held = still_holds(temporary_, as_read.looked, as_read.bytes);
  if (!held) {
    // What another program saved gets its name back; the new text goes with the temporary file. That goes back
    // under a name of its own, so that a staged name never holds a text that was exchanged twice, which may hold a
    // save into it in between: what stands under a staged name that holds neither of its texts and was never the
    // target's own file was cut short as it was written.
    if (const Result<void> renamed = os::rename(temporary_, kept_name()); renamed) temporary_ = kept_name();
    const Result<os::Exchange> back = os::exchange(temporary_, target_);
    if (back && *back == os::Exchange::Done) return fail(put_back(held.error()));
    const std::string saved_in = temporary_.display();
    keep();
    return fail(fmt::format("{}, and what was saved could not be put back ({}): it is in {}", held.error(),
                            back ? std::string("no exchange") : back.error(), saved_in));
  }
  leftover_ = remove_own(temporary_);
  temporary_ = {};
  return os::Exchange::Done;
}

Path StagedWrite::kept_name() const {
  std::string name = temporary_.bytes();
  if (name.ends_with(TemporarySuffix)) name.resize(name.size() - TemporarySuffix.size());
  return Path(name + std::string(KeptSuffix));
}

// Between the exchange and the putting back, the new text stood at the target's name, where a program may have
// saved into it: then what came back is no text of this write's own, and it stays.
std::string StagedWrite::put_back(const std::string& why) {
  const Result<std::string> came_back = os::read_bytes(temporary_);
  if (came_back && staged_hash_ && base::fnv1a(*came_back) == *staged_hash_) return why;
  const std::string kept_in = temporary_.display();
  keep();
  return fmt::format("{}, and what was saved into its new text meanwhile is kept in {}", why, kept_in);
}

bool is_staged_temporary(std::string_view entry, std::string_view name) {
  const std::optional<StagedName> staged = staged_name(entry);
  return staged && staged->name == name;
}

namespace {

// The staged texts in `directory` of every file and every process but this one, whose other threads may be writing
// there now.
std::vector<std::string> others_staged(const Path& directory) {
  Result<os::Listing> listing = os::list_directory(directory);
  if (!listing) return {};
  std::erase_if(listing->names, [](const std::string& entry) {
    const std::optional<StagedName> staged = staged_name(entry);
    return !staged || staged->process == os::process_id();
  });
  return std::move(listing->names);
}

// A staged text that an earlier write left, whose writer has ended, as the lock of its folder tells: removed when it
// holds nothing another program saved, and else kept, and told either way.
std::optional<Leftover> settle(const Path& path, const StagedName& staged, std::optional<std::uint64_t> file_now) {
  const Result<os::Metadata> metadata = os::link_metadata(path);
  if (!metadata || metadata->kind != os::FileKind::File) return std::nullopt;
  const Result<std::string> bytes = os::read_bytes(path);
  if (!bytes) return std::nullopt;
  const std::uint64_t hash = base::fnv1a(*bytes);
  Leftover::Kind kind = Leftover::Kind::Kept;
  // The old text that an exchange took out of its target's place, which a journal counts as replaced.
  if (staged.replaces == hash) kind = Leftover::Kind::Removed;
  // A text that no journal names and that is still the one staged, never exchanged; or never exchanged, as it is
  // not the file that stood at the target, which still stands there: one cut short as it was written.
  const bool never_exchanged =
      staged.replaced_file && metadata->number != *staged.replaced_file && file_now == staged.replaced_file;
  if (staged.stages == hash || (kind == Leftover::Kind::Kept && never_exchanged)) kind = Leftover::Kind::Abandoned;
  if (kind == Leftover::Kind::Kept) {
    return Leftover{.path = path,
                    .error = staged.stages
                                 ? "it holds neither the text its write replaced nor the one it staged, so it "
                                   "may be what another program saved"
                                 : "it may be a new text that a journal still names, or what another "
                                   "program saved",
                    .kind = kind};
  }
  std::optional<Leftover> stays = remove_own(path);
  return stays ? std::move(*stays) : Leftover{.path = path, .kind = kind};
}

}  // namespace

// Under the lock of a folder no writer of another program is at work there, so every staged text of another process
// there was left by a writer that has ended.
Leftovers remove_old_texts(std::span<const Path> targets, std::span<const Leftover> kept, Waits* waits,
                           std::span<const std::optional<std::uint64_t>> read_as) {
  // The file that stands under each name now, or for a target written, the one the write read.
  const auto file_now = [&](const Path& directory, std::string_view name) -> std::optional<std::uint64_t> {
    const Path file = directory.join(Path(std::string(name)));
    for (std::size_t i = 0; i < targets.size() && i < read_as.size(); ++i) {
      if (targets[i] == file) return read_as[i];
    }
    const Result<os::Metadata> metadata = os::link_metadata(file);
    return metadata ? std::optional(metadata->number) : std::nullopt;
  };
  std::vector<Path> directories;
  for (const Path& target : targets) {
    if (target.parent()) directories.push_back(*target.parent());
  }
  std::ranges::sort(directories);
  directories.erase(std::ranges::unique(directories).begin(), directories.end());
  Leftovers left;
  for (const Path& directory : directories) {
    if (waits && !waits->first_in(directory)) continue;
    for (const std::string& entry : others_staged(directory)) {
      const Path path = directory.join(Path(entry));
      if (std::ranges::any_of(kept, [&](const Leftover& own) { return own.path == path; })) continue;
      const StagedName staged = *staged_name(entry);
      if (std::optional<Leftover> settled = settle(path, staged, file_now(directory, staged.name))) {
        left.push_back(std::move(*settled));
      }
    }
  }
  return left;
}

Result<void> write_atomic(const Path& path, std::string_view bytes) {
  return TRY(StagedWrite::stage(path, bytes)).commit();
}

Result<void> write_atomic_with(const Path& path, StagedWrite::Fill fill) {
  return TRY(StagedWrite::stage_with(path, fill)).commit();
}

Result<void> replace_atomic_with(const Path& path, std::uint32_t permissions, StagedWrite::Fill fill) {
  // The rename takes the place of the name itself, whatever it leads to.
  return TRY(StagedWrite::stage_beside(path, permissions, nullptr, fill, std::nullopt, std::nullopt)).commit();
}

namespace {

bool same_file_and_time(const os::Metadata& a, const os::Metadata& b) {
  return a.kind == b.kind && a.device == b.device && a.number == b.number && a.size == b.size &&
         a.modified_ns == b.modified_ns;
}

}  // namespace

Result<void> still_holds(const Path& path, const std::optional<os::Metadata>& looked, std::string_view as_read) {
  if (looked) {
    const Result<os::Metadata> now = os::metadata(path);
    if (now && same_file_and_time(*now, *looked)) return {};
  }
  // A file that cannot be read again, as when the process is out of descriptors, is no file that changed.
  const Result<std::string> bytes = os::read_bytes(path);
  if (!bytes) return fail(fmt::format("cannot be read again ({})", bytes.error()));
  if (*bytes != as_read) return fail("changed on disk since it was read");
  return {};
}

// Looked at before it is read: a change after the look shows in the metadata, or in the bytes.
Result<os::Metadata> look_and_compare(const Path& path, std::string_view as_read) {
  Result<os::Metadata> looked = os::metadata(path);
  if (!looked) return fail(fmt::format("cannot be read again ({})", looked.error()));
  TRY(still_holds(path, std::nullopt, as_read));
  return looked;
}

Result<Leftovers> rewrite_atomic(const Path& path, std::string_view as_read, std::string_view bytes, Waits& waits) {
  const Path target = os::canonical(path).value_or(path);
  const Path directory = lock_directory_of(target).value_or(target.parent().value_or(Path(".")));
  SharedTurn turn = TRY(waits.shared_turn(directory));
  const auto unwritten = [](const std::string& why) { return fail(why + "; nothing written"); };
  const Result<os::Metadata> looked = look_and_compare(target, as_read);
  if (!looked) return unwritten(looked.error());
  if (const Result<void> one = has_one_name(target, *looked); !one) return unwritten(one.error());
  const AsRead replacing{.bytes = as_read, .looked = *looked};
  StagedWrite staged = TRY(StagedWrite::stage_resolved(target, bytes, replacing, StagedWrite::Journaled::No));
  staged.expect(replacing);
  if (const Result<void> committed = staged.commit(); !committed) return unwritten(committed.error());
  Leftovers left;
  if (staged.leftover()) left.push_back(*staged.leftover());
  const std::optional<std::uint64_t> read_as = looked->number;
  std::ranges::move(remove_old_texts(std::span(&target, 1), left, &waits, std::span(&read_as, 1)),
                    std::back_inserter(left));
  std::ranges::move(turn.end(), std::back_inserter(left));
  return left;
}

}  // namespace tarvex_core
