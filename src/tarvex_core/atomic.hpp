// Replaces a file so that it is old or new at every moment, and untouched after a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "base/function_ref.hpp"
#include "base/os/files.hpp"
#include "base/path.hpp"
#include "base/result.hpp"
#include "tarvex_core/leftover.hpp"
#include "tarvex_core/turn.hpp"

namespace tarvex_core {

// What a target held when it was read, which it must still be when it is replaced.
struct AsRead {
  std::string_view bytes;
  // From the look just before it was read: while its identity, size and time have not moved since, they tell that it
  // is the same file without a read. None to compare the bytes.
  std::optional<base::os::Metadata> looked;
};

// Whether this process may replace the file: the permission bits say what the owner means it for, the system what
// this process may do to it, and both must let it.
bool may_replace(const base::Path& path, const base::os::Metadata& metadata);

// A source with more than one hard link is not replaced: the new file would take the place of one name only, and the
// others would keep the old text. The programs' own files, which nobody edits, may be split.
base::Result<void> has_one_name(const base::Path& path, const base::os::Metadata& metadata);

// New content that waits in a temporary file beside its target. Whatever is likely to fail has then
// succeeded, so an edit of several files stages them all before it commits any.
class StagedWrite {
 public:
  // Through a symbolic link the file it leads to is written. A file this process may not write is refused as
  // read-only, and so is anything but a regular file: a directory, a FIFO, a device; and so is a file whose owner,
  // permissions and extended attributes a new file in its place could not all be given, as another user's that the
  // group may write.
  static base::Result<StagedWrite> stage(const base::Path& path, std::string_view bytes);
  // The same for a text that is to replace the one read (`expect`). The temporary file's name then tells that
  // text's hash, so that when the exchange has put the old text in it and it could not be removed, a later write
  // knows it for what it is (`remove_old_texts`).
  static base::Result<StagedWrite> stage(const base::Path& path, std::string_view bytes, const AsRead& replacing);
  // The same for content too large to hold whole: `fill` writes it piece by piece and closes the file with the
  // last piece.
  using Fill = base::FunctionRef<base::Result<void>(base::os::NewFile&)>;
  static base::Result<StagedWrite> stage_with(const base::Path& path, Fill fill);

  StagedWrite(StagedWrite&& other) noexcept
      : target_(std::move(other.target_)),
        temporary_(std::exchange(other.temporary_, {})),
        as_read_(other.as_read_),
        staged_hash_(other.staged_hash_),
        leftover_(std::move(other.leftover_)) {}
  // Removes the temporary file, unless it was committed.
  ~StagedWrite();

  // Makes the commit replace the target only while it is the file that was read, so as not to undo what an editor
  // saved meanwhile. `as_read` must outlive the commit.
  void expect(const AsRead& as_read) { as_read_ = as_read; }
  // Replaces the target. Under `expect`, by exchange where the file system can, and the file that came out is then
  // looked at: when it is not the one read, it is exchanged back and the commit fails, so that a save that landed
  // between the last look and the replacement is kept. What the exchange back takes out goes only when it is the
  // text staged, and else stays under a name of its own, which the error gives: a save into the target's name
  // after the exchange. Where it cannot exchange, the last look comes just before the rename.
  base::Result<void> commit();
  // Leaves the temporary file where it is, for a later program that a journal sends to it.
  void keep() { temporary_ = {}; }
  // After a commit by exchange, the old text when it could not be removed.
  const std::optional<Leftover>& leftover() const { return leftover_; }

  const base::Path& target() const { return target_; }
  const base::Path& temporary() const { return temporary_; }

 private:
  friend base::Result<Leftovers> rewrite_atomic(const base::Path&, std::string_view, std::string_view, Waits&);
  friend base::Result<void> replace_atomic_with(const base::Path&, std::uint32_t, Fill);
  // Whether a journal names the staged text, which then only the journal's recovery may remove while it holds the
  // new text. One that no journal names tells the hash of that text too, and the file it is to replace, so that a
  // later write knows whether it can hold another program's save (`remove_old_texts`).
  enum class Journaled { Yes, No };
  // For a target whose links are resolved already; `replacing` the text it is to replace, when known, and the hash
  // of the text staged when the name is to tell it.
  static base::Result<StagedWrite> stage_resolved(const base::Path& target, Fill fill, const AsRead* replacing,
                                                  std::optional<std::uint64_t> stages = std::nullopt);
  static base::Result<StagedWrite> stage_resolved(const base::Path& target, std::string_view bytes,
                                                  const AsRead& replacing, Journaled journaled);
  // A temporary file of these permissions beside `target`, made like `model` when there is one, its name telling
  // the hash of the text it `replaces` and of the one it `stages`.
  static base::Result<StagedWrite> stage_beside(const base::Path& target, std::uint32_t permissions,
                                                const base::os::Metadata* model, Fill fill,
                                                std::optional<std::uint64_t> replaces,
                                                std::optional<std::uint64_t> stages);

  StagedWrite(base::Path target, base::Path temporary) : target_(std::move(target)), temporary_(std::move(temporary)) {}

  // `Unsupported` with nothing done where the file system cannot exchange.
  base::Result<base::os::Exchange> exchange_checked(const AsRead& as_read);
  // After the target got back what stood there, `why` the write failed, and what became of the new text.
  std::string put_back(const std::string& why);
  // Where what a putting back takes out of the target's place goes: beside the temporary, under no staged name.
  base::Path kept_name() const;

  base::Path target_;
  base::Path temporary_;  // empty once it is no longer ours to remove
  std::optional<AsRead> as_read_;
  std::optional<std::uint64_t> staged_hash_;  // of the text staged, when it was given whole
  std::optional<Leftover> leftover_;
};

base::Result<void> write_atomic(const base::Path& path, std::string_view bytes);
base::Result<void> write_atomic_with(const base::Path& path, StagedWrite::Fill fill);

// The same for a file that is a program's own, such as a cache: a new file of these permissions takes the place of
// whatever stands under the name, a link, a FIFO or a read-only file included, and nothing is written through a
// link or kept of the old file.
base::Result<void> replace_atomic_with(const base::Path& path, std::uint32_t permissions, StagedWrite::Fill fill);

// Whether `entry` names a temporary file that staging a write of the file `name` makes beside it, in any process.
bool is_staged_temporary(std::string_view entry, std::string_view name);

// Settles the staged texts that earlier writes left in the folders of `targets`, after a write of them that
// succeeded, under the locks of those folders, so that their writers have ended: of any file, and of any process but
// this one, whose other threads may be writing there. One that holds the very text its name says it was to replace,
// which an exchange took out of its target's place, is removed, and so is one that no journal names and that holds
// the very text its name says was staged in it, or that was never exchanged, as it is not the file it was to replace
// while that one still stands at the target: a text cut short. Nothing needs them. Every other one stays, as a new
// text that a journal may still name, or what another program saved, and is told with why. `kept` are this write's
// own leftovers, told already. With `waits` a folder is settled once for the run they belong to. `read_as` are the
// identities (inodes) the targets had when the write read them, in their order, where known.
Leftovers remove_old_texts(std::span<const base::Path> targets, std::span<const Leftover> kept, Waits* waits = nullptr,
                           std::span<const std::optional<std::uint64_t>> read_as = {});

// The same for a text that was made from `as_read`. It fails when the file no longer holds that, so as
// not to undo what an editor saved in the meantime: it looks at the file before it stages the new text, and the
// replacement finds the file that was read (`StagedWrite::expect`). Meanwhile it holds the lock of the file's
// directory (turn.hpp), which it shares with the program's other writes there (`Waits::shared_turn`), waiting for
// its holder as `waits` says. A write that succeeds tells the files of its own it
// could not remove.
base::Result<Leftovers> rewrite_atomic(const base::Path& path, std::string_view as_read, std::string_view bytes,
                                       Waits& waits);

// Whether the file still holds `as_read`. `looked` is what its metadata were just before it was read: while its
// identity, size and time have not moved since, they tell it without a read. The error says why not, without the
// file's name.
base::Result<void> still_holds(const base::Path& path, const std::optional<base::os::Metadata>& looked,
                               std::string_view as_read);

// The metadata a later `still_holds` compares, then whether the file holds `as_read`, in that order.
base::Result<base::os::Metadata> look_and_compare(const base::Path& path, std::string_view as_read);

}  // namespace tarvex_core
