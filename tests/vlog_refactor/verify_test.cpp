// The verification of planned edits, given edits that a faulty planner might make.
#include "vlog_refactor/check/verify.hpp"

#include <gmock/gmock.h>

#include "vlog_refactor/check/implicit.hpp"
#include "vlog_refactor/check/ledger.hpp"
#include "vlog_refactor/check/print.hpp"

namespace vlog_refactor::check {
namespace {

struct Fixture {
  std::vector<scope::Source> sources;
  scope::Scope scope;

  explicit Fixture(std::initializer_list<std::pair<const char*, std::string>> files)
      : sources(make(files)), scope(scope::Scope::build(sources)) {}

  static std::vector<scope::Source> make(std::initializer_list<std::pair<const char*, std::string>> files) {
    std::vector<scope::Source> list;
    for (const auto& [path, text] : files) list.push_back({base::Path(path), text});
    return list;
  }

  std::uint32_t at(std::size_t file, std::string_view needle, std::size_t from = 0) const {
    return static_cast<std::uint32_t>(scope.text(file).find(needle, from));
  }

  base::Result<void> rename(std::vector<PositionEdits> edits, std::string_view from, std::string_view to) {
    trace::VerifyGroup trace;
    return verify(scope, edits, from, to, trace);
  }
};

TextEdit edit_at(std::uint32_t start, std::uint32_t size, std::string text) {
  return {{start, start + size}, std::move(text)};
}

TEST(VerifyRename, NamesTheFirstThingAnEditChanged) {
  Fixture fixture{{"m.sv", "module m;\n  wire a; /* a */\n  assign a = 1'b0;\nendmodule\n"}};
  const auto decl = fixture.at(0, "a;"), use = fixture.at(0, "a =");
  struct Case {
    std::vector<TextEdit> edits;
    std::string sentence;
  };
  const Case cases[] = {
      {{edit_at(decl, 1, "c"), edit_at(use, 1, "b")},
       "the rename would change the token `a` in m.sv; no edits were made."},
      {{edit_at(decl, 1, " b"), edit_at(use, 1, "b")},
       "the rename would change where `a` sits in m.sv; no edits were made."},
      {{edit_at(decl, 1, "b b"), edit_at(use, 1, "b")},
       "the rename would change the token stream's shape in m.sv; no edits were made."},
      {{edit_at(decl, 1, "b"), edit_at(fixture.at(0, "a */"), 1, "b"), edit_at(use, 1, "b")},
       "the rename would change a comment in m.sv; no edits were made."},
      {{edit_at(decl, 1, "b")}, "renaming `a` to `b` would change what `a` means in m.sv; the rename was abandoned."},
  };
  for (const Case& c : cases) {
    const auto result = fixture.rename({{0, c.edits}}, "a", "b");
    ASSERT_FALSE(result) << c.sentence;
    EXPECT_EQ(result.error(), c.sentence);
  }
  EXPECT_TRUE(fixture.rename({{0, {edit_at(decl, 1, "b"), edit_at(use, 1, "b")}}}, "a", "b"));
  EXPECT_TRUE(fixture.rename({}, "a", "b"));
  EXPECT_EQ(fixture.rename({{5, {}}}, "a", "b").error(), "tarvex could not verify the rename, so it made no edits.");
}

TEST(VerifyRename, AcceptsOnlyTheConnectionTextsARenameWrites) {
  Fixture fixture{{"leaf.sv", "module leaf(input a, input b);\nendmodule\n"},
                  {"top.sv", "module top;\n  wire a;\n  leaf u(.a);\n  leaf v(.*);\nendmodule\n"}};
  const auto port = fixture.at(1, ".a") + 1, wildcard_end = fixture.at(1, ".*") + 2;
  const auto decl = fixture.at(1, "a;");
  const std::vector<TextEdit> respell{edit_at(decl, 1, "b")};
  const auto with = [&](std::vector<TextEdit> more) {
    std::vector<TextEdit> all = respell;
    for (auto& e : more) all.push_back(std::move(e));
    std::ranges::sort(all, {}, [](const TextEdit& e) { return e.range.start; });
    return fixture.rename({{1, all}}, "a", "b");
  };
  // Both texts are in place, but `.*` would now bind the port `b` to the renamed wire.
  EXPECT_EQ(with({edit_at(port + 1, 0, "(b)"), edit_at(wildcard_end, 0, ", .a(b)")}).error(),
            "renaming `a` to `b` would change what an implicit connection of `v` binds in top.sv; the rename was "
            "abandoned.");
  EXPECT_EQ(with({edit_at(port, 0, "(b)")}).error(),
            "the rename would write `(b)` outside a connection list in top.sv; no edits were made.");
  EXPECT_EQ(with({edit_at(port + 1, 0, "(b) /* x */")}).error(),
            "the rename would write `(b) /* x */`, which is not a rename in top.sv; no edits were made.");
  EXPECT_EQ(with({edit_at(port + 1, 0, "(b)"), edit_at(decl - 1, 0, "(b)")}).error(),
            "the rename would write `(b)` outside a connection list in top.sv; no edits were made.");
}

TEST(VerifyRename, RefusesAnImplicitConnectionThatWouldBindElsewhere) {
  Fixture fixture{{"leaf.sv", "module leaf(input a);\nendmodule\n"},
                  {"top.sv", "module top;\n  wire a;\n  leaf u1(.a);\nendmodule\n"}};
  const auto result = fixture.rename({{1, {edit_at(fixture.at(1, "a;"), 1, "b")}}}, "a", "b");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "renaming `a` to `b` would change what an implicit connection of `u1` binds in top.sv; the rename was "
            "abandoned.");
}

// A file is watched when its text spells a name as a whole word; the scope's digests spare the search of files
// whose code cannot, so comments and strings alone do not count, while escaped names and texts that do not lex are
// searched as the text says.
TEST(WatchedFiles, AreThoseWhoseCodeMaySpellAName) {
  Fixture fixture{{"a.sv", "module a; wire b; endmodule\n"},
                  {"comment.sv", "module c; // b\nendmodule\n"},
                  {"define.sv", "`define D (b + 1)\n"},
                  {"escaped.sv", "module e; wire \\b ; endmodule\n"},
                  {"longer.sv", "module l; wire bb; endmodule\n"},
                  {"string.sv", "module s; initial $display(\"b\"); endmodule\n"},
                  {"unlexed.sv", "module u; wire b; /* b"}};
  const std::string_view names[] = {"b", "x"};
  std::vector<std::string> watched;
  for (const std::size_t file : watched_files(fixture.scope, {}, names)) {
    watched.push_back(fixture.scope.path(file).bytes());
  }
  EXPECT_THAT(watched, ::testing::ElementsAre("a.sv", "define.sv", "escaped.sv", "unlexed.sv"));
  // Every file the text search alone takes, but for the comment and the string.
  std::vector<std::string> by_text;
  for (const std::size_t file : watched_files(fixture.scope.files(), {}, names)) {
    by_text.push_back(fixture.scope.path(file).bytes());
  }
  EXPECT_THAT(by_text,
              ::testing::ElementsAre("a.sv", "comment.sv", "define.sv", "escaped.sv", "string.sv", "unlexed.sv"));
}

TEST(Ledger, CountsEveryCommentAnEditTouches) {
  using ledger::Split;
  const std::string old_text = "a\n/* c */\nb";
  const auto check = [&](std::vector<TextEdit> edits) {
    const std::string new_text = vlog_refactor::apply(old_text, edits);
    const auto split = Split::read(old_text, new_text, edits, "f.sv", "the move");
    if (!split) return split.error();
    const auto result = ledger::pieces_match(*split, edits, "f.sv", "the move");
    return result ? std::string("ok") : result.error();
  };
  EXPECT_EQ(check({edit_at(2, 7, "/* c */")}), "ok");
  EXPECT_EQ(check({edit_at(2, 7, "/* c */\n/* c */")}),
            "the move would write the comment `/* c */` twice in f.sv where it deletes it once; comments are never "
            "duplicated, so nothing was edited.");
  EXPECT_EQ(check({edit_at(0, 0, "/* d */ ")}),
            "the move would write the comment `/* d */` once in f.sv without deleting it; comments are never "
            "duplicated, so nothing was edited.");
  EXPECT_EQ(check({edit_at(2, 7, "")}),
            "the move would delete the comment `/* c */` in f.sv; comments are never dropped, so nothing was edited.");
  EXPECT_EQ(check({edit_at(9, 0, " ")}), "ok");  // an edit at a comment's end does not touch it
  EXPECT_EQ(ledger::times(3), "3 times");
  const std::string names[] = {"a", "b", "c"};
  EXPECT_EQ(ledger::and_list(names), "`a`, `b` and `c`");
}

// The placeholder that `port` add writes goes with the parentheses it stands alone in; anywhere else it is a comment
// like any other.
TEST(Ledger, LetsThePlaceholderGoOnlyWithItsParentheses) {
  const auto deleting = [](std::string_view old_text, std::string_view gone) {
    const std::size_t at = old_text.find(gone);
    const std::vector<TextEdit> edits{
        {{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at + gone.size())}, ""}};
    const auto split =
        ledger::Split::read(old_text, vlog_refactor::apply(old_text, edits), edits, "f.sv", "the removal");
    if (!split) return split.error();
    const auto result = ledger::pieces_match(*split, edits, "f.sv", "the removal");
    return result ? std::string("ok") : result.error();
  };
  const std::string_view kept =
      "the removal would delete the comment `/* TODO: connect */` in f.sv; comments are never dropped, so nothing "
      "was edited.";
  EXPECT_EQ(deleting("m u(.a(x), .n(/* TODO: connect */));", ", .n(/* TODO: connect */)"), "ok");
  EXPECT_EQ(deleting("m u(.a(x), .n(y /* TODO: connect */));", ", .n(y /* TODO: connect */)"), kept);
  EXPECT_EQ(deleting("m u(.a(x), .n(/* TODO: connect */));", "/* TODO: connect */"), kept);
  EXPECT_EQ(deleting("m u(.a(x)); /* TODO: connect */", " /* TODO: connect */"), kept);
}

TEST(ImplicitTemplate, RecognisesTheInsertedForms) {
  using implicit::Form;
  EXPECT_EQ(implicit::template_of(".a(b)", "a", "b"), Form::FullConnection);
  EXPECT_EQ(implicit::template_of(".b(a)", "a", "b"), Form::FullConnection);
  EXPECT_EQ(implicit::template_of(", .a(b)", "a", "b"), Form::CommaAndFullConnection);
  EXPECT_EQ(implicit::template_of("(b)", "a", "b"), Form::ParenthesisedName);
  for (const char* rejected : {".a(b) /* c */", ".a(c)", ".a[0](b)"}) {
    EXPECT_EQ(implicit::template_of(rejected, "a", "b"), std::nullopt) << rejected;
  }
  const std::string text = "u(.x, .* /* c */ )";
  const implicit::Slot slot{8, 17};
  EXPECT_TRUE(slot.takes(text, 8));
  EXPECT_TRUE(slot.takes(text, 16));
  EXPECT_FALSE(slot.takes(text, 18));
}

}  // namespace
}  // namespace vlog_refactor::check
