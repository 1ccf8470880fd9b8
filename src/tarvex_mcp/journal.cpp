#include "tarvex_mcp/journal.hpp"

#include <atomic>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "base/hash.hpp"
#include "base/os/append.hpp"
#include "base/os/files.hpp"
#include "base/os/process.hpp"
#include "base/utf8.hpp"
#include "tarvex_mcp/project/paths.hpp"

namespace tarvex_mcp::journal {
namespace {

namespace os = base::os;

// `.tarvex-write.{process}.{counter}`
constexpr std::string_view Prefix = ".tarvex-write.";
constexpr std::string_view Header = "tarvex-write 1\n";
// Every field ends with a NUL byte, which no path holds: `T` target hash, then `S` temporary per target, then `C`.
// A journal cut short loses only its last fields, and without the final `C` it is no commitment.
constexpr char End = '\0';

std::string field(std::string_view text) { return std::string(text) + End; }

std::string hash_text(const std::optional<std::uint64_t>& hash) {
  return hash ? fmt::format("{:016x}", *hash) : std::string("-");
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

struct Entry {
  base::Path target;
  std::optional<std::uint64_t> hash;
  std::optional<base::Path> temporary;
};

struct Parsed {
  std::vector<Entry> entries;
  bool committed = false;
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
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i] == "T" && i + 2 < fields.size()) {
      std::uint64_t hash = 0;
      const std::string_view text = fields[i + 2];
      const bool known = std::from_chars(text.data(), text.data() + text.size(), hash, 16).ec == std::errc();
      parsed.entries.push_back(
          {.target = base::Path(std::string(fields[i + 1])), .hash = known ? std::optional(hash) : std::nullopt});
      i += 2;
    } else if (fields[i] == "S" && i + 1 < fields.size() && staged < parsed.entries.size()) {
      parsed.entries[staged++].temporary = base::Path(std::string(fields[++i]));
    } else if (fields[i] == "C" && staged == parsed.entries.size()) {
      parsed.committed = true;
    }
  }
  return parsed;
}

// Whether the target still holds what the journal says it held before the write.
bool untouched(const Entry& entry) {
  if (!entry.hash) return !os::link_metadata(entry.target);
  const base::Result<std::string> now = os::read_bytes(entry.target);
  return now && base::fnv1a(*now) == *entry.hash;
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

void finish(std::span<const base::Path> roots, const Parsed& parsed, std::string& log) {
  std::size_t finished = 0;
  for (const Entry& entry : parsed.entries) {
    if (!project::root_of(roots, entry.target)) continue;
    if (!entry.temporary || !os::link_metadata(*entry.temporary)) continue;  // renamed before the end
    // What an editor saved since then is kept, and the new text dropped.
    if (!untouched(entry) || !os::rename(*entry.temporary, entry.target)) {
      static_cast<void>(os::remove_file(*entry.temporary));
      log += fmt::format("tarvex-mcp: left `{}` as it is: it changed after an interrupted write\n",
                         project::relative(roots, entry.target));
      continue;
    }
    ++finished;
  }
  log += fmt::format("tarvex-mcp: finished an interrupted write of {} files, {} of them replaced now\n",
                     parsed.entries.size(), finished);
}

void undo(std::span<const base::Path> roots, const Parsed& parsed, std::uint32_t process, std::string& log) {
  for (const Entry& entry : parsed.entries) {
    if (project::root_of(roots, entry.target)) remove_temporaries(entry.target, process);
  }
  log += fmt::format("tarvex-mcp: undid an interrupted write of {} files; none had been replaced\n",
                     parsed.entries.size());
}

}  // namespace

base::Result<Journal> Journal::begin(std::span<const base::Path> roots, std::span<const Target> targets) {
  static std::atomic<std::uint64_t> counter = 0;
  const std::optional<base::Path> root = targets.empty() ? std::nullopt : project::root_of(roots, targets[0].path);
  if (!root) return base::fail("the write lies outside every root");
  std::string text(Header);
  for (const Target& target : targets)
    text += field("T") + field(target.path.display()) + field(hash_text(target.hash));
  for (int attempt = 0; attempt < 32; ++attempt) {
    const base::Path path = root->join(base::Path(fmt::format("{}{}.{}", Prefix, os::process_id(), counter++)));
    std::optional<os::NewFile> file = TRY(os::NewFile::create(path, 0644));
    if (!file) continue;
    Journal journal(path);
    TRY(file->write_and_close(text));
    return journal;
  }
  return base::fail(fmt::format("no free journal name in {}", root->display()));
}

Journal::~Journal() {
  if (!path_.empty()) static_cast<void>(os::remove_file(path_));
}

base::Result<void> Journal::commit(std::span<const tarvex_core::StagedWrite> staged) {
  std::string text;
  for (const tarvex_core::StagedWrite& write : staged) text += field("S") + field(write.temporary().display());
  text += field("C");
  base::os::AppendFile file = TRY(os::AppendFile::open(path_));
  return file.append(text);
}

void recover(std::span<const base::Path> roots, std::string& log) {
  const std::uint32_t self = os::process_id();
  for (const base::Path& root : roots) {
    const base::Result<os::Listing> listing = os::list_directory(root);
    if (!listing) continue;
    for (const std::string& name : listing->names) {
      const std::optional<std::uint32_t> process = process_of(name);
      // A running writer is left to finish; this process has written nothing yet, so a journal of its id is old.
      if (!process || (*process != self && os::process_running(*process))) continue;
      const base::Path path = root.join(base::Path(name));
      const base::Result<os::Metadata> metadata = os::link_metadata(path);
      if (!metadata || metadata->kind != os::FileKind::File) continue;
      const base::Result<std::string> bytes = os::read_bytes(path);
      if (!bytes) continue;
      const Parsed parsed = parse(*bytes);
      if (parsed.committed) {
        finish(roots, parsed, log);
      } else {
        undo(roots, parsed, *process, log);
      }
      static_cast<void>(os::remove_file(path));
    }
  }
}

}  // namespace tarvex_mcp::journal
