#include "tarvex_project/loader.hpp"

#include <set>

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "base/pool.hpp"
#include "tests/support/temp_dir.hpp"
#include "vlog_semantic/workspace/record.hpp"

namespace tarvex_project::loader {
namespace {

using base::Path;
using Header = CacheLines::Header;

std::string record_of(const FileFacts& facts) { return *vlog_semantic::workspace::encode(facts); }

TEST(Loader, ReadsACacheFileAsItsHeaderSays) {
  support::TempDir dir;
  const FileFacts a = analyse(Path(dir.absolute("a.sv")), "module a; endmodule\n");
  const std::string good = cache_file::format_line(base::fnv1a("a"), record_of(a));
  const std::string damaged = good.substr(0, good.size() - 1) + (good.back() == '0' ? '1' : '0');
  const struct {
    std::string_view name;
    std::optional<std::string> bytes;  // none: no file
    Header header;
    std::vector<bool> lines;  // whether each line after the header was accepted
  } cases[] = {
      {"no file", std::nullopt, Header::Missing, {}},
      {"an empty file", "", Header::Missing, {}},
      {"another version's", "tarvex-index-cache\t0\n" + good + "\n", Header::Foreign, {}},
      {"this version's",
       cache_file::header() + "\n" + good + "\n" + damaged + "\n" + good + "\r\n",
       Header::Matched,
       {true, false, true}},
      {"only the header", cache_file::header(), Header::Matched, {}},
  };
  for (const auto& each : cases) {
    const Path file(dir.absolute(std::string(each.name)));
    if (each.bytes) dir.write(std::string(each.name), *each.bytes);
    const CacheLines read = read_cache(file);
    EXPECT_EQ(read.header, each.header) << each.name;
    ASSERT_EQ(read.lines.size(), each.lines.size()) << each.name;
    for (std::size_t at = 0; at < each.lines.size(); ++at) {
      ASSERT_EQ(read.lines[at].has_value(), each.lines[at]) << each.name << " line " << at;
      if (!read.lines[at]) continue;
      EXPECT_EQ(read.lines[at]->path, a.path) << each.name;
      EXPECT_EQ(decode(a.path, read.lines[at]->record), a) << each.name;
      // The record stays in the block the read kept for it.
      const std::string& block = *read.blocks[at];
      EXPECT_TRUE(read.lines[at]->record.data() >= block.data() &&
                  read.lines[at]->record.data() < block.data() + block.size())
          << each.name;
    }
  }
}

// A pool checks a long file's lines in parts; each line must come out where it stands, accepted or refused alike.
TEST(Loader, APoolReadsACacheFileAsOneThreadDoes) {
  support::TempDir dir;
  std::string bytes = cache_file::header() + "\n";
  std::vector<bool> accepted;
  for (int n = 0; n < 1500; ++n) {
    const std::string name = "m" + std::to_string(n) + ".sv";
    const FileFacts facts = analyse(Path(dir.absolute(name)), "module m" + std::to_string(n) + "; endmodule\n");
    std::string line = cache_file::format_line(base::fnv1a(name), record_of(facts));
    // Damaged lines here and there, some at the edges of a part.
    const bool damaged = n % 97 == 0 || n == 511 || n == 512;
    if (damaged) line.back() = line.back() == '0' ? '1' : '0';
    bytes += line + "\n";
    accepted.push_back(!damaged);
  }
  dir.write("index-cache", bytes);
  const Path file(dir.absolute("index-cache"));
  const CacheLines alone = read_cache(file);
  ASSERT_EQ(alone.lines.size(), accepted.size());
  for (std::size_t at = 0; at < accepted.size(); ++at) ASSERT_EQ(alone.lines[at].has_value(), accepted[at]) << at;
  for (const std::size_t threads : {2, 5}) {
    base::Pool pool(threads);
    const CacheLines pooled = read_cache(file, &pool);
    ASSERT_EQ(pooled.lines.size(), alone.lines.size());
    for (std::size_t at = 0; at < alone.lines.size(); ++at) {
      ASSERT_EQ(pooled.lines[at].has_value(), alone.lines[at].has_value()) << threads << " " << at;
      if (!alone.lines[at]) continue;
      EXPECT_EQ(pooled.lines[at]->path, alone.lines[at]->path);
      EXPECT_EQ(pooled.lines[at]->record, alone.lines[at]->record);
      EXPECT_EQ(pooled.lines[at]->checksum, alone.lines[at]->checksum);
      EXPECT_EQ(pooled.lines[at]->content_hash, alone.lines[at]->content_hash);
    }
  }
}

// The lines of a whole read of these bytes, for the records of `scope`.
std::vector<std::optional<cache_file::Line>> read_whole(const std::string& bytes, const RecordScope& scope,
                                                        std::uint64_t& outside) {
  const std::vector<std::string_view> lines = cache_file::file_lines(bytes);
  return cache_file::parse_lines(std::span(lines).subspan(1), scope, outside);
}

// The bytes of the distinct blocks the lines of a read are held in.
std::size_t held_bytes(const CacheLines& read) {
  std::set<const std::string*> blocks;
  for (const auto& block : read.blocks) {
    if (block) blocks.insert(block.get());
  }
  std::size_t bytes = 0;
  for (const std::string* block : blocks) bytes += block->size();
  return bytes;
}

// A file of several pieces, each cut inside a line, reads line for line as a whole read of it does, for any scope,
// on one thread and on a pool; a read for a narrower scope holds no more of the file than the records it keeps, and a
// read of every line keeps the pieces as they were read.
TEST(Loader, AFileReadInPiecesKeepsWhatAWholeReadKeeps) {
  support::TempDir dir;
  std::string damaged = cache_file::header() + "\n", clean = damaged;
  for (int n = 0; damaged.size() < 2 * CachePiece + CachePiece / 2; ++n) {
    // Records of some kilobytes, of files in two folders by turns of uneven length, so that lines of both are cut.
    FileFacts facts;
    facts.path = Path(dir.absolute((n % 5 < 2 ? "in/m" : "out/m") + std::to_string(n) + ".sv"));
    facts.words = {std::string(6000 + (n * 7919) % 5000, static_cast<char>('a' + n % 26))};
    const std::string line = cache_file::format_line(base::fnv1a(std::to_string(n)), record_of(facts)) + "\n";
    clean += line;
    damaged += n % 11 == 0 ? line.substr(0, line.size() - 2) + (line[line.size() - 2] == '0' ? "1\n" : "0\n") : line;
  }
  dir.write("damaged", damaged);
  dir.write("clean", clean);
  const RecordScope every{}, in{.folders = std::vector{Path(dir.absolute("in"))}},
      out{.folders = std::vector{Path(dir.absolute("out"))}};
  base::Pool pool(3);
  for (const auto* name : {"damaged", "clean"}) {
    const std::string& bytes = std::string_view(name) == "damaged" ? damaged : clean;
    for (const RecordScope* scope : {&every, &in, &out}) {
      for (base::Pool* on : {static_cast<base::Pool*>(nullptr), &pool}) {
        std::uint64_t outside = 0;
        const std::vector<std::optional<cache_file::Line>> whole = read_whole(bytes, *scope, outside);
        const CacheLines read = read_cache(Path(dir.absolute(name)), on, *scope);
        ASSERT_EQ(read.header, Header::Matched);
        EXPECT_EQ(read.outside, outside) << name;
        ASSERT_EQ(read.lines.size(), whole.size()) << name;
        std::size_t kept = 0;
        for (std::size_t at = 0; at < whole.size(); ++at) {
          ASSERT_EQ(read.lines[at].has_value(), whole[at].has_value()) << name << " line " << at;
          if (!whole[at]) continue;
          EXPECT_EQ(read.lines[at]->path, whole[at]->path);
          EXPECT_EQ(read.lines[at]->record, whole[at]->record);
          EXPECT_EQ(read.lines[at]->checksum, whole[at]->checksum);
          EXPECT_EQ(read.lines[at]->content_hash, whole[at]->content_hash);
          kept += whole[at]->record.size();
        }
        if (scope != &every) {
          EXPECT_LE(held_bytes(read), kept) << name;
        } else if (std::string_view(name) == "clean") {
          EXPECT_EQ(held_bytes(read), bytes.size());
        }
      }
    }
  }
}

TEST(Loader, DecodesARecordOnlyForItsOwnPath) {
  const FileFacts a = analyse(Path("/p/a.sv"), "module a; endmodule\n");
  EXPECT_EQ(decode(Path("/p/a.sv"), record_of(a)), a);
  EXPECT_EQ(decode(Path("/p/b.sv"), record_of(a)), std::nullopt);
  EXPECT_EQ(decode(Path("/p/a.sv"), "not a record"), std::nullopt);
}

TEST(Loader, AnalysesFilesInTheOrderGiven) {
  const Path b("/p/b.sv"), a("/p/a.sv");
  const SourceText files[] = {{.path = b, .text = "module b; a u(); endmodule\n"},
                              {.path = a, .text = "module a; endmodule\n"}};
  const std::vector<FileFacts> facts = analyse(files);
  ASSERT_EQ(facts.size(), 2);
  EXPECT_EQ(facts[0], analyse(b, files[0].text));
  EXPECT_EQ(facts[1], analyse(a, files[1].text));
}

class MatchImage : public testing::Test {
 protected:
  MatchImage() {
    for (const auto& [name, text] :
         {std::pair{"a.sv", "module a; b u(); endmodule\n"}, std::pair{"b.sv", "module b; endmodule\n"}}) {
      facts_.push_back(analyse(Path(dir_.absolute(name)), text));
      records_.push_back(record_of(facts_.back()));
      checksums_.push_back(base::fnv1a(records_.back()));
    }
    resolution_ = *WorkspaceIndex(facts_).resolution();
  }

  std::vector<std::shared_ptr<const HeldFacts>> held() {
    ++made_;
    std::vector<std::shared_ptr<const HeldFacts>> held;
    for (std::size_t at = 0; at < facts_.size(); ++at)
      held.push_back(HeldFacts::of_record(facts_[at].path, records_[at]));
    return held;
  }
  std::optional<Matched> match(std::span<const std::string_view> names, std::size_t parts) {
    return match_image(cache_, names, checksums_, parts, [&] { return held(); });
  }
  std::optional<Matched> match(std::optional<ImageAhead> ahead, std::span<const std::string_view> names) {
    return match_image(std::move(ahead), cache_, names, checksums_, 1, [&] { return held(); });
  }

  support::TempDir dir_;
  Path cache_{dir_.absolute("cache")};
  std::vector<FileFacts> facts_;
  std::vector<std::string> records_;
  std::vector<std::uint64_t> checksums_;
  std::string resolution_;
  int made_ = 0;
};

TEST_F(MatchImage, TakesTheFirstImageThatFitsTheRecords) {
  const std::uint64_t others[] = {checksums_[0], checksums_[1] + 1};
  const std::string_view one[] = {resolution_};
  const std::string_view two[] = {resolution_, "more"};
  write_index_image(cache_, others, two, "index-image-stale");
  write_index_image(cache_, checksums_, one, "index-image-short");
  write_index_image(cache_, checksums_, std::span<const std::string_view>(), "index-image-empty");
  write_index_image(cache_, checksums_, two, "index-image");

  const std::string_view names[] = {"index-image-none", "index-image-stale", "index-image-short", "index-image"};
  std::optional<Matched> matched = match(names, 2);
  ASSERT_TRUE(matched);
  EXPECT_EQ(matched->image.parts.back(), "more");
  EXPECT_EQ(made_, 1) << "the records are held once";
  ASSERT_EQ(matched->index.path_count(), 2);
  for (const FileFacts& facts : facts_) EXPECT_EQ(*matched->index.facts_for(facts.path), facts);
  EXPECT_EQ(matched->index.resolution(), resolution_);

  EXPECT_EQ(match(std::span(names).first(3), 2), std::nullopt) << "none fits";
  const std::string_view empty[] = {"index-image-empty"};
  EXPECT_EQ(match(empty, 0), std::nullopt) << "an image without its resolution";
  EXPECT_EQ(made_, 1) << "nothing is held for images that do not fit";
  EXPECT_TRUE(match(std::span(names).subspan(2, 1), 1)) << "one part is enough for one";
}

TEST_F(MatchImage, FallsToTheNextImageWhenAResolutionDoesNotRead) {
  const std::string_view bad[] = {"not a resolution"};
  const std::string_view good[] = {resolution_};
  write_index_image(cache_, checksums_, bad, "index-image-bad");
  write_index_image(cache_, checksums_, good, "index-image");
  const std::string_view names[] = {"index-image-bad", "index-image"};
  const std::optional<Matched> matched = match(names, 1);
  ASSERT_TRUE(matched);
  EXPECT_EQ(matched->image.parts.front(), resolution_);
  EXPECT_EQ(made_, 1);
}

TEST_F(MatchImage, AnImageReadAheadIsTakenOnlyWhereItFitsAndComesFirst) {
  const std::uint64_t others[] = {checksums_[0], checksums_[1] + 1};
  const std::string_view names[] = {"index-image-own", "index-image"};
  const std::string_view own[] = {resolution_, "own"};
  const std::string_view second[] = {resolution_, "second"};
  const std::string_view broken[] = {"not a resolution", "broken"};
  // Which image the index came from, by its last part.
  const auto taken_from = [&](std::optional<ImageAhead> ahead) -> std::string {
    made_ = 0;
    std::optional<Matched> matched = match(std::move(ahead), names);
    if (!matched) return "none";
    EXPECT_EQ(made_, 1) << "the records are held once";
    EXPECT_EQ(matched->index.path_count(), 2);
    for (const FileFacts& facts : facts_) EXPECT_EQ(*matched->index.facts_for(facts.path), facts);
    EXPECT_EQ(matched->index.resolution(), resolution_);
    return std::string(matched->image.parts.back());
  };
  base::Pool pool(3);

  write_index_image(cache_, checksums_, second, "index-image");
  std::optional<ImageAhead> ahead = read_image_ahead(cache_, names, 1, &pool);
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->name, "index-image") << "the first that opens";
  EXPECT_EQ(taken_from(std::move(ahead)), "second");
  EXPECT_EQ(taken_from(std::nullopt), "second") << "nothing read ahead";

  // Read ahead for other records, then one for these is written over it.
  write_index_image(cache_, others, second, "index-image");
  ahead = read_image_ahead(cache_, names, 1, &pool);
  ASSERT_TRUE(ahead);
  write_index_image(cache_, checksums_, second, "index-image");
  EXPECT_EQ(taken_from(std::move(ahead)), "second");
  write_index_image(cache_, others, second, "index-image");
  EXPECT_EQ(taken_from(read_image_ahead(cache_, names, 1, &pool)), "none") << "written for other records";

  // Read ahead for the second name, then the first is written: the first is tried first.
  write_index_image(cache_, checksums_, second, "index-image");
  ahead = read_image_ahead(cache_, names, 1);
  write_index_image(cache_, checksums_, broken, "index-image-own");
  EXPECT_EQ(taken_from(std::move(ahead)), "second") << "the first does not read";
  ahead = read_image_ahead(cache_, std::span(names).subspan(1), 1);
  write_index_image(cache_, checksums_, own, "index-image-own");
  EXPECT_EQ(taken_from(std::move(ahead)), "own");
}

// A start of a narrower scope than the one an image was written in cannot have all of its records, so that image,
// as large as the wider index, is left unread, its head alone looked at; one of the same or a narrower scope is read.
TEST_F(MatchImage, AnImageOfAWiderScopeIsNotReadAhead) {
  const std::string_view one[] = {resolution_};
  const std::string_view names[] = {"index-image"};
  const auto folders = [&](std::initializer_list<std::string_view> names) {
    std::vector<Path> paths;
    for (const std::string_view name : names) paths.emplace_back(dir_.absolute(std::string(name)));
    return RecordScope{.folders = std::move(paths)};
  };
  const RecordScope every_file;
  const struct {
    std::string_view name;
    RecordScope written, start;
    bool read;
  } cases[] = {
      {"the same folders", folders({"small", "chip"}), folders({"small", "chip"}), true},
      {"a folder fewer", folders({"small", "chip"}), folders({"small"}), false},
      {"a folder more", folders({"small"}), folders({"small", "chip"}), true},
      {"a folder above", folders({"small"}), folders({""}), true},
      {"a folder below", folders({""}), folders({"small"}), false},
      {"a filelist's start", folders({"small", "chip"}), every_file, true},
      {"after a filelist's start", every_file, folders({"small"}), false},
  };
  for (const auto& each : cases) {
    write_index_image(cache_, checksums_, one, "index-image", EditorStore.replace, each.written);
    const std::optional<ImageAhead> ahead = read_image_ahead(cache_, names, 1, nullptr, NothingBeside, each.start);
    ASSERT_EQ(ahead.has_value(), each.read) << each.name;
    if (ahead) {
      EXPECT_EQ(ahead->image.scope, each.written) << each.name;
    }
    // Matched against the records afresh, an image is read for its records alone, whatever its scope.
    EXPECT_TRUE(match(names, 1)) << each.name;
  }
}

}  // namespace
}  // namespace tarvex_project::loader
