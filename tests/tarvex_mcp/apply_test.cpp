#include "tarvex_mcp/apply.hpp"

#include <filesystem>
#include <set>

#include <gmock/gmock.h>

#include "base/os/files.hpp"
#include "tarvex_core/atomic.hpp"
#include "tests/support/temp_dir.hpp"

namespace tarvex_mcp::apply {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

class Writes : public testing::Test {
 protected:
  Writes() : dir_({{"a.sv", "module a;\n"}, {"b/c.sv", "module c;\n"}}) {
    roots_.push_back(base::Path(dir_.absolute("")));
  }

  Change change(const std::string& path, std::string after) const {
    return {.path = base::Path(dir_.absolute(path)), .before = dir_.read(path), .after = std::move(after)};
  }

  std::string refusal(const std::vector<Change>& changes) const {
    const base::Result<Written> written = run(roots_, waits_, changes);
    return written ? "" : written.error();
  }

  // Only the files of the test, so a temporary file left behind shows.
  std::vector<std::string> files() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.absolute(""))) {
      if (entry.is_regular_file()) found.push_back(fs::relative(entry.path(), dir_.absolute("")).string());
    }
    std::ranges::sort(found);
    return found;
  }

  support::TempDir dir_;
  std::vector<base::Path> roots_;
  mutable tarvex_core::Waits waits_;
};

TEST_F(Writes, AllFilesOrNone) {
  const std::string long_name = "z" + std::string(245, 'x') + ".sv";  // no room left for its temporary name
  dir_.write(long_name, "module z;\n");
  dir_.write("b/d.sv", "module d;\n");
  fs::permissions(dir_.absolute("b/d.sv"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::vector<Change> read_only = {change("a.sv", "module a2;\n"), change("b/c.sv", "module c2;\n"),
                                         change("b/d.sv", "module d2;\n")};
  EXPECT_EQ(refusal(read_only), "`b/d.sv` is read-only; nothing written.");

  const std::vector<Change> too_long = {change("a.sv", "module a2;\n"), change("b/c.sv", "module c2;\n"),
                                        change(long_name, "module z2;\n")};
  EXPECT_THAT(refusal(too_long), testing::StartsWith("written 0 of 3: nothing; failed on `" + long_name + "`: "));
  EXPECT_EQ(dir_.read("a.sv"), "module a;\n");
  EXPECT_EQ(dir_.read("b/c.sv"), "module c;\n");
  EXPECT_THAT(files(), ElementsAre("a.sv", "b/c.sv", "b/d.sv", long_name));

  // Without the obstacle all three are written, and keep their permissions.
  fs::permissions(dir_.absolute("b/d.sv"), fs::perms::owner_write, fs::perm_options::add);
  const base::Result<Written> written = run(roots_, waits_, read_only);
  ASSERT_TRUE(written) << written.error();
  EXPECT_THAT(written->changed, ElementsAre("a.sv", "b/c.sv", "b/d.sv"));
  EXPECT_EQ(dir_.read("b/d.sv"), "module d2;\n");
  EXPECT_EQ(fs::status(dir_.absolute("b/d.sv")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  EXPECT_THAT(files(), ElementsAre("a.sv", "b/c.sv", "b/d.sv", long_name));
}

// A replacement the system refuses (an immutable file, a rename across devices) turns the whole write back: the
// files replaced before it get their old texts again and a file it created goes.
TEST_F(Writes, AFailedReplacementPutsBackEveryFileReplacedBeforeIt) {
  dir_.write("b/d.sv", "module d;\n");
  const std::vector<Change> changes = {
      change("b/d.sv", "module d2;\n"),
      change("a.sv", "module a2;\n"),
      {.path = base::Path(dir_.absolute("b/an.sv")), .after = "module an;\n", .create = true},
      change("b/c.sv", "module c2;\n"),
  };
  const std::string refused = "Operation not permitted";
  struct Case {
    std::set<int> failing;  // which calls of the replacement fail, counted from 1 over the forward and back moves
    std::string message;
    std::string a_after;  // what `a.sv` holds when the write has ended
  };
  const Case cases[] = {
      {{1}, "written 0 of 4: nothing; failed on `a.sv`: " + refused, "module a;\n"},
      {{3},
       "written 2 of 4: a.sv, b/an.sv; failed on `b/c.sv`: " + refused +
           "; put back every file written, so nothing was kept.",
       "module a;\n"},
      {{4},
       "written 3 of 4: a.sv, b/an.sv, b/c.sv; failed on `b/d.sv`: " + refused +
           "; put back every file written, so nothing was kept.",
       "module a;\n"},
      {{4, 5},
       "written 3 of 4: a.sv, b/an.sv, b/c.sv; failed on `b/d.sv`: " + refused + "; could not put back `a.sv` (" +
           refused + "), which keeps its new text.",
       "module a2;\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int calls = 0;
    const auto replace = [&](tarvex_core::StagedWrite& staged) -> base::Result<void> {
      if (c.failing.contains(++calls)) return base::fail(refused);
      return staged.commit();
    };
    const base::Result<Written> written = run(roots_, waits_, changes, replace);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), c.message);
    EXPECT_EQ(dir_.read("a.sv"), c.a_after);
    EXPECT_EQ(dir_.read("b/c.sv"), "module c;\n");
    EXPECT_EQ(dir_.read("b/d.sv"), "module d;\n");
    if (c.a_after != "module a;\n") {
      // The journal and the old text it names stay, so that the next program to read the files puts it back; a
      // writer of `a.sv` meanwhile leaves that text too.
      EXPECT_THAT(files(), testing::SizeIs(5));
      const base::Path a = base::os::canonical(base::Path(dir_.absolute("a.sv"))).value();
      EXPECT_THAT(tarvex_core::remove_old_texts(std::span(&a, 1), {}), testing::IsEmpty());
      EXPECT_THAT(files(), testing::SizeIs(5));
      EXPECT_THAT(tarvex_core::journal::recover(roots_),
                  ElementsAre("undid an interrupted write of 4 files, 1 of them put back now"));
      EXPECT_EQ(dir_.read("a.sv"), "module a;\n");
    }
    // No new file, no temporary file and no journal stays.
    EXPECT_THAT(files(), ElementsAre("a.sv", "b/c.sv", "b/d.sv"));
    dir_.write("a.sv", "module a;\n");
  }
}

TEST_F(Writes, LocationAndFreshnessRefusals) {
  // A lock file cannot be made outside, so a write that locked a folder there would fail otherwise than refused.
  const support::TempDir outside({{"x.sv", "module x;\n"}, {".tarvex-write.lock/keep", ""}});
  dir_.link("out.sv", outside.absolute("x.sv"));
  dir_.link("outdir", outside.absolute(""));
  Change stale = change("a.sv", "module a2;\n");
  stale.before = "module old;\n";
  struct Case {
    Change change;
    std::string message;
  };
  const Case cases[] = {
      {{.path = base::Path(dir_.absolute("gone.sv")), .after = "x"},
       "`" + dir_.absolute("gone.sv") + "` no longer exists; nothing written."},
      {{.path = base::Path(dir_.absolute("out.sv")), .before = "module x;\n", .after = "x"},
       "`" + dir_.absolute("out.sv") + "` is outside every root; tarvex-mcp only writes inside its roots."},
      {{.path = base::Path(dir_.absolute("b/../../x.sv")), .after = "x"},
       "`" + dir_.absolute("b/../../x.sv") + "` no longer exists; nothing written."},
      {{.path = base::Path(dir_.absolute("outdir/new.sv")), .after = "x", .create = true},
       "`" + dir_.absolute("outdir/new.sv") +
           "` would be created outside every root; tarvex-mcp only writes inside its roots."},
      {{.path = base::Path(dir_.absolute("nodir/new.sv")), .after = "x", .create = true},
       "`" + dir_.absolute("nodir/new.sv") +
           "` would be created outside every root; tarvex-mcp only writes inside its roots."},
      {{.path = base::Path(dir_.absolute("a.sv")), .after = "x", .create = true},
       "`a.sv` already exists; nothing written."},
      {{.path = base::Path(dir_.absolute("out.sv")), .after = "x", .create = true},
       "`out.sv` already exists; nothing written."},
      {stale, "`a.sv` changed on disk since it was read; nothing written."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal({change("b/c.sv", "module c2;\n"), c.change}), c.message) << c.change.path.display();
  }
  EXPECT_EQ(dir_.read("b/c.sv"), "module c;\n");
  EXPECT_EQ(outside.read("x.sv"), "module x;\n");
}

TEST_F(Writes, ReportsChangedCreatedAndUnchanged) {
  const auto modified = fs::last_write_time(dir_.absolute("a.sv"));
  const base::Result<Written> written =
      run(roots_, waits_,
          std::vector<Change>{change("b/c.sv", "module c2;\n"),
                              change("a.sv", "module a;\n"),
                              {.path = base::Path(dir_.absolute("b/new.sv")), .after = "module n;\n", .create = true}});
  ASSERT_TRUE(written) << written.error();
  EXPECT_THAT(written->changed, ElementsAre("b/c.sv"));
  EXPECT_THAT(written->created, ElementsAre("b/new.sv"));
  EXPECT_THAT(written->unchanged, ElementsAre("a.sv"));
  EXPECT_EQ(fs::last_write_time(dir_.absolute("a.sv")), modified);
  EXPECT_EQ(dir_.read("b/new.sv"), "module n;\n");
}

vlog_refactor::TextEdit edit(std::uint32_t start, std::uint32_t end, std::string text) {
  return {.range = {start, end}, .new_text = std::move(text)};
}

TEST(Plan, EditsApplyToTheTextsRead) {
  const std::vector<Read> read = {{"/p/a.sv", "wire \u00e9 = x;"}};
  struct Case {
    std::vector<vlog_refactor::TextEdit> edits;
    std::string result;
  };
  const Case cases[] = {
      {{edit(10, 11, "y"), edit(0, 4, "logic")}, "logic \u00e9 = y;"},
      {{edit(0, 0, "A"), edit(0, 0, "B"), edit(4, 4, "!")}, "ABwire! \u00e9 = x;"},
      {{edit(0, 4, "a"), edit(4, 5, "b")}, "ab\u00e9 = x;"},
      {{edit(0, 5, "a"), edit(4, 6, "b")}, "the edit does not fit `/p/a.sv`: two edits overlap at byte 4"},
      {{edit(5, 20, "a")}, "the edit does not fit `/p/a.sv`: an edit ends at byte 20, past the end (12)"},
      {{edit(5, 6, "e")}, "the edit does not fit `/p/a.sv`: an edit at byte 5 splits a character"},
      {{edit(6, 7, "e")}, "the edit does not fit `/p/a.sv`: an edit at byte 6 splits a character"},
  };
  for (const Case& c : cases) {
    const base::Result<Plan> plan = Plan::from_refactor(read, {.edits = {{.path = "/p/a.sv", .edits = c.edits}}});
    EXPECT_EQ(plan ? plan->changes.at(0).after : plan.error(), c.result);
  }
  const base::Result<Plan> unread =
      Plan::from_refactor(read, {.edits = {{.path = "/p/b.sv", .edits = {edit(0, 0, "x")}}}});
  EXPECT_EQ(unread.error(), "the edit names `/p/b.sv`, which was not read");
  const base::Result<Plan> created =
      Plan::from_refactor(read, {.edits = {{.path = "/p/n.sv", .edits = {edit(0, 0, "module n;")}}},
                                 .warnings = {{.kind = vlog_refactor::Warning::Kind::Ports, .sentence = "w"}},
                                 .new_files = {"/p/n.sv", "/p/m.sv"}});
  ASSERT_TRUE(created);
  ASSERT_EQ(created->changes.size(), 1u);
  EXPECT_TRUE(created->changes[0].create);
  EXPECT_EQ(created->changes[0].after, "module n;");
  EXPECT_THAT(created->warnings,
              ElementsAre(vlog_refactor::Warning{.kind = vlog_refactor::Warning::Kind::Ports, .sentence = "w"}));
  EXPECT_THAT(Plan::from_refactor(read, {})->changes, IsEmpty());
}

}  // namespace
}  // namespace tarvex_mcp::apply
