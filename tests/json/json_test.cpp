#include "json/json.hpp"

#include <gtest/gtest.h>

#include "json/writer.hpp"

namespace json {
namespace {

// What a text reads as, written back canonically.
TEST(Json, ReadsAndWritesCanonically) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"( {"b":1, "a":[true,false,null], "c":{}} )", R"({"a":[true,false,null],"b":1,"c":{}})"},
      {R"({"é":1,"z":2,"A":3})", R"({"A":3,"z":2,"é":1})"},  // byte order, not letters
      {R"({"k":1,"k":2})", R"({"k":2})"},                    // the last repeated key wins
      {R"("\u00fc\ud83d\ude00ü")", "\"ü😀ü\""},              // pairs join, non-ASCII stays raw
      {R"("\ud800x")", "\"\uFFFDx\""},                       // a lone high surrogate
      {R"("\udc00")", "\"\uFFFD\""},                         // a lone low one
      {R"("\ud800\u0041")", "\"\uFFFDA\""},                  // a high one before a plain escape
      {R"("a\u0000b")", R"("a\u0000b")"},                    // NUL survives
      {R"("\n\t\u001f\/\"\\")", R"("\n\t\u001f/\"\\")"},     // control characters are escaped
      {"[0,-0,-7,18446744073709551615,-9223372036854775808]", "[0,0,-7,18446744073709551615,-9223372036854775808]"},
      {"[80.0,1e2,0.5,-1.25E-3]", "[80.0,100.0,0.5,-0.00125]"},  // floats stay floats
      {"18446744073709551616", "1.8446744073709552e+19"},        // beyond 64 bits, a float
      {"\r\n\t[ ]\n", "[]"},
  };
  for (const auto& [text, written] : cases) {
    const auto value = parse(text);
    ASSERT_TRUE(value) << text << ": " << value.error().describe();
    EXPECT_EQ(write(*value), written) << text;
  }
}

TEST(Json, NumbersKeepTheirClass) {
  EXPECT_TRUE(parse("80")->is_number_integer());
  EXPECT_TRUE(parse("-80")->is_number_integer());
  EXPECT_TRUE(parse("80.0")->is_number_float());
  EXPECT_TRUE(parse("1e2")->is_number_float());
  EXPECT_TRUE(parse("18446744073709551615")->is_number_unsigned());
  EXPECT_TRUE(parse("-9223372036854775809")->is_number_float());
}

TEST(Json, RefusesWhatIsNotStrictJson) {
  struct Case {
    std::string_view text;
    std::uint32_t line;
    std::uint32_t column;
  };
  const Case cases[] = {
      {"", 1, 1},
      {"{\"a\":1}\n x", 2, 2},     // trailing text
      {"[1,]", 1, 4},              // a trailing comma
      {"{'a':1}", 1, 2},           // single quotes
      {"{\"a\" 1}", 1, 6},         // no colon
      {"\n\n  [01]", 3, 5},        // a leading zero
      {"[1.]", 1, 4},              // a fraction without digits
      {"[+1]", 1, 2},              // a plus sign
      {"[NaN]", 1, 2},             // no such word
      {"[tru]", 1, 2},             // a cut word
      {"\"a\nb\"", 1, 3},          // a raw control character
      {"\"\\x\"", 1, 3},           // an unknown escape
      {"\"\\u12\"", 1, 6},         // a short \u
      {"\"caf\xE9\"", 1, 5},       // Latin-1 in a string
      {"\"\xED\xA0\x80\"", 1, 2},  // a surrogate written as UTF-8
      {"[1e999]", 1, 2},           // beyond a double
      {"[\"open", 1, 7},
      {"{\"a\":[1,2", 1, 10},
  };
  for (const auto& [text, line, column] : cases) {
    const auto value = parse(text);
    ASSERT_FALSE(value) << text;
    EXPECT_EQ(value.error().line, line) << text << ": " << value.error().describe();
    EXPECT_EQ(value.error().column, column) << text << ": " << value.error().describe();
  }
}

TEST(Json, NestingStopsAtItsLimit) {
  const auto nested = [](int depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  EXPECT_TRUE(parse(nested(MaxDepth, '[', ']')));
  const auto deeper = parse(nested(MaxDepth + 1, '[', ']'));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().message, "recursion limit exceeded");
  EXPECT_EQ(deeper.error().column, MaxDepth + 1);

  std::string objects;
  for (int i = 0; i < 100'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(parse(objects));
  EXPECT_FALSE(parse(nested(100'000, '[', ']')));
}

TEST(Json, WritesInvalidUtf8AsReplacement) {
  const Json name = Json::object({{"path", std::string("/w/caf\xE9.sv")}});
  EXPECT_EQ(write(name), "{\"path\":\"/w/caf\uFFFD.sv\"}");
  EXPECT_EQ(write(Json(std::string("\x7F\x01"))), "\"\x7F\\u0001\"");
}

// Values as the servers build them, keys included, come out as nlohmann writes them.
TEST(Json, WritesBuiltValuesAsTheLibraryDoes) {
  const std::string awkward[] = {"plain",
                                 "",
                                 "quote\" back\\ slash/",
                                 "\b\f\n\r\t",
                                 std::string("nul\0in", 6),
                                 "\x1f\x7f",
                                 "caf\xC3\xA9 \xF0\x9F\x98\x80",
                                 "bad \xE9 byte",
                                 "\xC3"};
  Json keys = Json::object();
  Json strings = Json::array();
  for (const std::string& text : awkward) {
    keys[text] = text;
    strings.push_back(text);
  }
  const Json cases[] = {
      keys,
      strings,
      Json{{"range", {{"start", {{"line", 0}, {"character", 4}}}, {"end", {{"line", 99999}, {"character", 0}}}}},
           {"severity", 3},
           {"tags", Json::array()},
           {"data", Json::object()},
           {"none", nullptr},
           {"flags", {true, false}}},
      Json::array(
          {-1, std::int64_t{-9223372036854775807} - 1, std::uint64_t{18446744073709551615u}, 0u, 80.0, 0.1, -1.5e300}),
      Json(12.0),
      Json(std::string("\xFF")),
      Json::binary({1, 2, 3}),
  };
  for (const Json& value : cases) {
    const std::string expected = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_EQ(write(value), expected);
    std::string appended = "so far,";
    write_to(appended, value);
    EXPECT_EQ(appended, "so far," + expected);
  }
}

// Strings are scanned a word at a time: every byte, at every place of two words and a tail, comes out as the
// library writes it.
TEST(Json, WritesEveryByteAtEveryPlaceAsTheLibraryDoes) {
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string text(19, 'a');
      text[at] = static_cast<char>(byte);
      const Json value(text);
      ASSERT_EQ(write(value), value.dump(-1, ' ', false, Json::error_handler_t::replace)) << byte << " at " << at;
    }
  }
}

// Text written ahead is copied as it stands wherever the value sits; any other binary value is the library's.
TEST(Json, WritesCanonicalTextAsItStands) {
  const Json list = canonical(R"([{"a":1},"caf\u00e9"])");
  EXPECT_EQ(write(Json{{"b", list}, {"a", {list, Json::binary({1, 2, 3})}}}),
            R"({"a":[[{"a":1},"caf\u00e9"],{"bytes":[1,2,3],"subtype":null}],"b":[{"a":1},"caf\u00e9"]})");
  EXPECT_EQ(canonical_text(list), R"([{"a":1},"caf\u00e9"])");
  EXPECT_EQ(canonical_text(Json::binary({1, 2, 3}, 7)), std::nullopt);
  EXPECT_EQ(canonical_text(Json("[]")), std::nullopt);

  Writer writer("so far,");
  writer.begin_array();
  writer.begin_object();
  writer.key("k\xE9y");
  writer.canonical("[]");
  writer.key("z");
  writer.begin_array();
  writer.end_array();
  writer.end_object();
  writer.integer(-7);
  writer.string("\"");
  writer.value(Json{{"x", nullptr}});
  writer.end_array();
  EXPECT_EQ(writer.text(), "so far,[{\"k\uFFFDy\":[],\"z\":[]},-7,\"\\\"\",{\"x\":null}]");
}

// A value written into the bytes it is sent in reads as the same text, however its room was reserved: none, too
// little, all of it or more, and grown by doubling on the way.
TEST(Json, WritesIntoTheBytesOfTheValueItSends) {
  const auto write_list = [](auto& writer, int count) {
    writer.begin_array();
    for (int at = 0; at < count; ++at) {
      writer.begin_object();
      writer.plain_key("at");
      writer.integer(at * 7919);
      writer.key("t\u00e9xt");
      writer.string(std::string(static_cast<std::size_t>(at % 70), 'x') + "\"\n");
      writer.end_object();
    }
    writer.end_array();
  };
  for (const int count : {0, 1, 40, 3000}) {
    Writer text;
    write_list(text, count);
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{10}, text.text().size(), 3 * text.text().size()}) {
      CanonicalWriter bytes;
      bytes.reserve(reserved);
      write_list(bytes, count);
      EXPECT_EQ(bytes.text(), text.text()) << count << " values, " << reserved << " reserved";
      const Json value = canonical(std::move(bytes));
      EXPECT_EQ(canonical_text(value), text.text()) << count << " values, " << reserved << " reserved";
      EXPECT_EQ(write(Json{{"list", value}}), "{\"list\":" + std::string(text.text()) + "}");
    }
  }
}

// A big canonical text goes out as it stands, borrowed wherever it sits in the value, and the pieces together are
// the text that writing the whole value gives: every comma, bracket and key around the borrowed ones in place.
TEST(Json, BorrowsBigCanonicalTextsWhereTheyStand) {
  constexpr std::size_t AtLeast = 100;
  const Json big = canonical("\"" + std::string(AtLeast - 2, 'q') + "\"");
  const Json small = canonical("\"" + std::string(AtLeast - 3, 'z') + "\"");
  const std::vector<Json> values = {
      big,
      small,
      Json::array({big}),
      Json::array({big, big, small, 3, big}),
      Json::array({Json::array(), big, Json::object()}),
      Json{{"a", big}, {"b", "text"}, {"c", Json::array({small, big})}, {"d", big}},
      Json{{"diagnostics", big}, {"uri", "file:///big.sv"}},
      Json{{"n", 1}},
  };
  for (const Json& value : values) {
    SCOPED_TRACE(write(value).substr(0, 60));
    PiecedText text{.written = "head,"};
    write_to(text, value, AtLeast);
    EXPECT_EQ(text.joined(), "head," + write(value));
    EXPECT_EQ(text.size(), text.joined().size());

    // A borrowed piece lies outside the written bytes, and is a big text whole.
    const std::string_view written = text.written;
    std::size_t borrowed = 0;
    for (const std::string_view piece : text.pieces()) {
      EXPECT_FALSE(piece.empty());
      if (piece.data() >= written.data() && piece.data() < written.data() + written.size()) continue;
      EXPECT_EQ(piece, *canonical_text(big));
      ++borrowed;
    }
    const std::string whole = write(value);
    std::size_t bigs = 0;
    for (std::size_t at = whole.find('q'); at != std::string::npos; at = whole.find('q', at + AtLeast)) ++bigs;
    EXPECT_EQ(borrowed, bigs);
    EXPECT_EQ(text.borrowed.size(), bigs);
  }
}

TEST(Json, MemberReadsOnlyObjects) {
  const Json value = *parse(R"({"a":{"b":null}})");
  ASSERT_NE(member(value, "a"), nullptr);
  EXPECT_TRUE(member(*member(value, "a"), "b")->is_null());
  EXPECT_EQ(member(value, "b"), nullptr);
  EXPECT_EQ(member(Json::array({1}), "a"), nullptr);
}

}  // namespace
}  // namespace json
