#include "tarvex_core/cache.hpp"

#include <fmt/core.h>

#include "base/os/files.hpp"
#include "base/text.hpp"
#include "base/utf8.hpp"
#include "base/version.hpp"
#include "tarvex_core/atomic.hpp"

namespace tarvex_core {
namespace {

namespace os = base::os;
using base::Path;
using base::Result;

// The fields of a line, which tabs separate.
enum Field : std::size_t {
  Hash,
  LineLength,
  Indent,
  UvmUtilsIndent,
  Style,
  FirstLayoutWord,
  ConnectionAlignMin = FirstLayoutWord + LayoutKeys.size(),
  Version,
  FilePath,
  FieldCount,
};

constexpr std::string_view Unset = "auto";

std::string encode(std::string_view path, const CacheEntry& entry) {
  const FormatSettings& settings = entry.settings;
  std::string line = fmt::format("{:016x}\t{}\t{}\t{}\t{}\t", entry.content_hash, *settings.line_length,
                                 *settings.indent, *settings.uvm_utils_indent, *settings.style);
  for (const LayoutKey& key : LayoutKeys) line.append((settings.*key.field).value_or(Unset)).append("\t");
  line += settings.connection_align_min ? std::to_string(*settings.connection_align_min) : Unset;
  return line + fmt::format("\t{}\t{}\n", base::version(), path);
}

std::optional<CacheEntry> decode(const std::vector<std::string_view>& fields) {
  if (fields.size() != FieldCount || fields[Version] != base::version() || fields[FilePath].empty()) return {};
  const std::optional<std::uint64_t> hash = base::parse_unsigned(fields[Hash], 16);
  const Result<std::string_view> style = parse_style(fields[Style]);
  if (!hash || !style || (fields[UvmUtilsIndent] != "true" && fields[UvmUtilsIndent] != "false")) return {};

  FormatSettings settings{
      .line_length = base::parse_unsigned(fields[LineLength]),
      .indent = base::parse_unsigned(fields[Indent]),
      .style = *style,
      .uvm_utils_indent = fields[UvmUtilsIndent] == "true",
  };
  if (!settings.line_length || !settings.indent) return {};

  for (std::size_t field = FirstLayoutWord; const LayoutKey& key : LayoutKeys) {
    const std::string_view word = fields[field++];
    settings.*key.field = key.parse(word);
    if (!(settings.*key.field) && word != Unset) return {};
  }

  if (const std::string_view minimum = fields[ConnectionAlignMin]; minimum != Unset) {
    const std::optional<std::uint64_t> number = base::parse_unsigned(minimum);
    if (!number || *number > MaxConnectionAlignMin || minimum.starts_with('+')) return {};
    settings.connection_align_min = number;
  }
  return CacheEntry{.content_hash = *hash, .settings = settings};
}

bool fits_in_a_line(std::string_view path) {
  return !path.empty() && path.find_first_of("\t\n") == std::string_view::npos && base::is_valid_utf8(path);
}

bool is_absent_or(os::FileKind kind, const Path& path) {
  const Result<os::Metadata> entry = os::link_metadata(path);
  return !entry || entry->kind == kind;
}

}  // namespace

std::optional<Cache> Cache::load(const std::optional<Path>& directory) {
  Cache cache(directory.value_or(".tarvex_cache"));
  if (!directory && !is_absent_or(os::FileKind::Directory, cache.directory_)) return std::nullopt;
  if (!is_absent_or(os::FileKind::File, cache.file())) return std::nullopt;

  // Looked at above, but something else may have taken the file's place since.
  cache.as_loaded_ = os::read_regular_bytes(cache.file()).value_or("");
  if (!base::is_valid_utf8(cache.as_loaded_)) cache.as_loaded_.clear();
  for (const std::string_view line : base::file_lines(cache.as_loaded_)) {
    const std::vector<std::string_view> fields = base::split(line, '\t');
    if (const std::optional<CacheEntry> entry = decode(fields)) cache.record(fields[FilePath], *entry);
  }
  return cache;
}

bool Cache::vouches_for(const Path& file, const CacheEntry& entry) const {
  const auto known = entries_.find(file.bytes());
  return known != entries_.end() && known->second == entry;
}

void Cache::record(const Path& file, const CacheEntry& entry) {
  if (fits_in_a_line(file.bytes())) entries_.insert_or_assign(file.bytes(), entry);
}

void Cache::save() const {
  if (!prepare_cache_directory(directory_)) return;
  std::string text;
  for (const auto& [path, entry] : entries_) {
    if (os::metadata(path)) text += encode(path, entry);
  }
  // A second run over the same files changes nothing.
  if (text == as_loaded_ && os::is_file(file())) return;
  // A cache that cannot be written costs the next run its time, nothing else.
  static_cast<void>(write_atomic(file(), text));
}

Result<void> prepare_cache_directory(const Path& directory) {
  TRY(os::create_directories(directory));
  // Created only where nothing is, so that a project's own ignore file is never replaced, nor a planted link
  // followed, be it a dangling one.
  Result<std::optional<os::NewFile>> gitignore = os::NewFile::create(directory.join(".gitignore"), 0666);
  // Without it, the cache only shows up in `git status`.
  if (gitignore && *gitignore) static_cast<void>((*gitignore)->write_and_close("*\n"));
  return {};
}

}  // namespace tarvex_core
