#include "tarvex_server/protocol/codec.hpp"

#include <gtest/gtest.h>

#include "tarvex_server/protocol/answers.hpp"
#include "tarvex_server/protocol/records.hpp"

namespace tarvex_server::protocol {
namespace {

// An outline symbol that owns its texts and its children: the tree the server's views must write alike.
struct DocumentSymbol : DocumentSymbolView<std::vector<DocumentSymbol>, std::string> {};

Json params_of(std::string_view params) { return *json::parse(params); }

template <class Params>
std::string decode_error(std::string_view params) {
  const auto decoded = codec::decode<Params>(params_of(params));
  if (decoded) return "decoded";
  EXPECT_EQ(decoded.error().kind(), Failure::Kind::InvalidParams);
  return decoded.error().message();
}

constexpr std::string_view Document = R"({"uri":"file:///w/a.sv"})";

TEST(Codec, ReadsRecordsFromObjectsAndArrays) {
  const auto object = codec::decode<ScopePairsParams>(params_of(R"({"textDocument":{"uri":"file:///w/a.sv"},"x":1})"));
  ASSERT_TRUE(object);
  EXPECT_EQ(object->text_document.uri.text(), "file:///w/a.sv");
  EXPECT_TRUE(codec::decode<ScopePairsParams>(params_of(fmt::format("[{}]", Document))));

  const auto ranges = codec::decode<RangesFormattingParams>(params_of(
      fmt::format(R"({{"textDocument":{},"ranges":[{{"start":{{"line":1,"character":2}},"end":[3,4]}}],)"
                  R"("options":{{"tabSize":2,"insertSpaces":true,"trimFinalNewlines":null,"x-style":"k&r"}}}})",
                  Document)));
  ASSERT_TRUE(ranges) << ranges.error().message();
  EXPECT_EQ(ranges->ranges, (std::vector<Range>{{{1, 2}, {3, 4}}}));
  EXPECT_EQ(ranges->options.tab_size, 2);
  EXPECT_EQ(ranges->options.trim_final_newlines, std::nullopt);
  EXPECT_EQ(json::write(codec::write(ranges->options)), R"({"insertSpaces":true,"tabSize":2,"x-style":"k&r"})");

  const auto empty = codec::decode<RangesFormattingParams>(params_of(
      fmt::format(R"({{"textDocument":{},"ranges":[],"options":{{"tabSize":4,"insertSpaces":false}}}})", Document)));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->ranges.empty());
}

TEST(Codec, FailsWithTheReadersMessages) {
  const std::pair<std::string, std::string_view> ranges[] = {
      {fmt::format(R"({{"textDocument":{},"ranges":[]}})", Document), "missing field `options`"},
      {fmt::format("[{},[]]", Document), "invalid length 2, expected struct RangesFormattingParams with 3 elements"},
      {"null", "invalid type: null, expected struct RangesFormattingParams"},
      {"7", "invalid type: integer `7`, expected struct RangesFormattingParams"},
      {fmt::format(R"({{"textDocument":{},"ranges":{{}},"options":{{}}}})", Document),
       "invalid type: map, expected a sequence"},
      {fmt::format(R"({{"textDocument":{},"ranges":[{{"start":[-1,0],"end":[0,0]}}],"options":{{}}}})", Document),
       "invalid value: integer `-1`, expected u32"},
      {fmt::format(R"({{"textDocument":{},"ranges":[{{"start":[4294967296,0],"end":[0,0]}}],"options":{{}}}})",
                   Document),
       "invalid value: integer `4294967296`, expected u32"},
      {fmt::format(R"({{"textDocument":{},"ranges":[],"options":{{"tabSize":1.5}}}})", Document),
       "invalid type: floating point `1.5`, expected u32"},
      {fmt::format(R"({{"textDocument":{},"ranges":[],"options":{{"tabSize":2,"insertSpaces":"yes"}}}})", Document),
       "invalid type: string \"yes\", expected a boolean"},
      {fmt::format(R"({{"textDocument":{},"ranges":[],"options":{{"tabSize":2,"insertSpaces":true,"k":[]}}}})",
                   Document),
       "invalid type: sequence, expected a boolean, an integer or a string"},
      {R"({"textDocument":{"uri":"no uri"},"ranges":[],"options":{}})",
       "invalid value: string \"no uri\", expected a URI"},
  };
  for (const auto& [params, message] : ranges) EXPECT_EQ(decode_error<RangesFormattingParams>(params), message);

  EXPECT_EQ(decode_error<ScopePairsParams>("[]"), "invalid length 0, expected struct ScopePairsParams with 1 element");
  EXPECT_EQ(decode_error<ScopePairsParams>(fmt::format("[{0},{0}]", Document)),
            "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(decode_error<ScopePairsParams>("{}"), "missing field `textDocument`");
  EXPECT_EQ(decode_error<ScopePairsParams>(R"({"textDocument":null})"),
            "invalid type: null, expected struct TextDocumentIdentifier");
}

struct Reply {
  std::string name;
  std::optional<std::int64_t> count;
  std::vector<Position> at;

  static constexpr std::string_view Name = "Reply";
  static constexpr auto Fields = std::tuple{codec::field("name", &Reply::name), codec::field("count", &Reply::count),
                                            codec::field("at", &Reply::at)};
};

TEST(Codec, WritesRecordsWithoutEmptyOptionalMembers) {
  EXPECT_EQ(json::write(codec::write(Reply{.name = "a", .at = {}})), R"({"at":[],"name":"a"})");
  EXPECT_EQ(json::write(codec::write(Reply{.name = "b", .count = -2, .at = {{1, 2}}})),
            R"({"at":[{"character":2,"line":1}],"count":-2,"name":"b"})");
  const auto back = codec::read<Reply>(*json::parse(R"({"name":"c","count":null,"at":[]})"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->count, std::nullopt);
}

// An outline is written nested, its members in key order; a symbol without children has no `children` at all.
TEST(Codec, WritesAnOutlineNested) {
  const Range line = {.start = {.line = 1, .character = 2}, .end = {.line = 1, .character = 9}};
  DocumentSymbol wire{{.name = "w", .detail = "net", .kind = 13, .range = line, .selection_range = line}};
  const std::vector<DocumentSymbol> outline{{{.name = "m",
                                              .detail = "module",
                                              .kind = 2,
                                              .range = line,
                                              .selection_range = line,
                                              .children = std::vector{wire, wire}}}};
  const std::string at = R"({"end":{"character":9,"line":1},"start":{"character":2,"line":1}})";
  const std::string leaf = R"({"detail":"net","kind":13,"name":"w","range":)" + at + R"(,"selectionRange":)" + at + "}";
  EXPECT_EQ(json::write(encode(outline)), R"([{"children":[)" + leaf + "," + leaf +
                                              R"(],"detail":"module","kind":2,"name":"m","range":)" + at +
                                              R"(,"selectionRange":)" + at + "}]");
}

// An editor tells a document it does not hold open by a null version, and a file to create from an edit by `kind`.
TEST(Codec, WritesWorkspaceEditsAsTheEditorReadsThem) {
  const TextEdit edit{.range = {.start = {0, 1}, .end = {2, 3}}, .new_text = "x"};
  EXPECT_EQ(json::write(encode(WorkspaceEdit{.changes = {{{"file:///b.sv", {edit}}, {"file:///a.sv", {}}}}})),
            R"({"changes":{"file:///a.sv":[],"file:///b.sv":[{"newText":"x","range":{"end":{"character":3,"line":2},)"
            R"("start":{"character":1,"line":0}}}]}})");
  EXPECT_EQ(json::write(encode(WorkspaceEdit{.changes = std::map<std::string, std::vector<TextEdit>, std::less<>>{}})),
            R"({"changes":{}})");
  const WorkspaceEdit operations{.document_changes = {{
                                     CreateFile{.uri = "file:///new.sv"},
                                     TextDocumentEdit{.text_document = {.uri = "file:///new.sv"}, .edits = {}},
                                     TextDocumentEdit{.text_document = {.uri = "file:///a.sv", .version = {4}}},
                                 }}};
  EXPECT_EQ(json::write(encode(operations)), R"({"documentChanges":[{"kind":"create","uri":"file:///new.sv"},)"
                                             R"({"edits":[],"textDocument":{"uri":"file:///new.sv","version":null}},)"
                                             R"({"edits":[],"textDocument":{"uri":"file:///a.sv","version":4}}]})");
  const auto back =
      codec::read<VersionedTextDocumentIdentifier>(*json::parse(R"({"uri":"file:///a.sv","version":null})"));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->version.value, std::nullopt);
}

TEST(Codec, WritesTheHierarchySnapshot) {
  EXPECT_EQ(json::write(codec::write(HierarchySnapshot{.schema_version = 2, .revision = 7})),
            R"({"complete":false,"files":[],"modules":[],"revision":7,"schemaVersion":2})");
  const HierarchyLocation at{.file = 0, .range = {1, 0, 3, 9}, .selection_range = {1, 7, 1, 10}};
  const HierarchySnapshot snapshot{
      .schema_version = 2,
      .revision = 18446744073709551615u,
      .complete = true,
      .files = {*Uri::parse("file:///w/top.sv")},
      .modules = {{.module_name = "top",
                   .definition = at,
                   .instances = {{.instance_name = "u0", .module_name = "leaf", .site = at}}}},
  };
  const Json written = codec::write(snapshot);
  EXPECT_EQ(json::write(written),
            R"({"complete":true,"files":["file:///w/top.sv"],"modules":[{"definition":{"file":0,"range":[1,0,3,9],)"
            R"("selectionRange":[1,7,1,10]},"instances":[{"instanceName":"u0","moduleName":"leaf","site":{"file":0,)"
            R"("range":[1,0,3,9],"selectionRange":[1,7,1,10]}}],"moduleName":"top"}],)"
            R"("revision":18446744073709551615,"schemaVersion":2})");
  const auto back = codec::read<HierarchySnapshot>(written);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->modules[0].instances[0].site.selection_range, at.selection_range);
  EXPECT_EQ(codec::read<HierarchyLocation>(*json::parse(R"({"file":0,"range":[1,2,3],"selectionRange":[]})")).error(),
            "invalid length 3, expected an array of length 4");
}

// An outline's symbols seen through views, each made only as it is written, as a server writes its outline.
struct Viewed {
  std::span<const DocumentSymbol> symbols;

  void write_to(auto& writer) const {
    writer.begin_array();
    for (const DocumentSymbol& symbol : symbols) {
      codec::write_to(writer, DocumentSymbolView<Viewed>{
                                  .name = symbol.name,
                                  .detail = symbol.detail,
                                  .kind = symbol.kind,
                                  .range = symbol.range,
                                  .selection_range = symbol.selection_range,
                                  .children = symbol.children ? std::optional(Viewed{*symbol.children}) : std::nullopt,
                              });
    }
    writer.end_array();
  }
};

// An answer written straight from its records is the text of the tree `encode` builds: members in key order,
// empty optional members left out, and names that need escapes, are not ASCII or are not UTF-8 at all.
TEST(Codec, WritesRecordsStraightAsTheTreeIsWritten) {
  const std::string names[] = {
      "w0",  "", "quote\" back\\ slash/", "\\d) \t\n", std::string("nul\0x", 5), "\x1f", "caf\xC3\xA9", "bad \xE9 byte",
      "\xC3"};
  const Range at = {.start = {.line = 0, .character = 4}, .end = {.line = 4294967295u, .character = 0}};
  std::vector<DocumentSymbol> outline;
  for (const std::string& name : names) {
    outline.push_back({{.name = name, .detail = name, .kind = 13, .range = at, .selection_range = at}});
  }
  outline.push_back(
      {{.name = "m", .detail = "module", .kind = 2, .range = at, .selection_range = at, .children = outline}});
  outline.push_back({{.name = "e",
                      .detail = "module",
                      .kind = 2,
                      .range = at,
                      .selection_range = at,
                      .children = std::vector<DocumentSymbol>{}}});
  std::vector<Diagnostic> diagnostics;
  for (const std::string& name : names) {
    diagnostics.push_back({.range = at, .severity = 2, .code = name, .source = "tarvex", .message = name});
  }
  diagnostics.push_back({.range = at, .source = "tarvex", .message = "`begin` has no matching `end` — is"});
  const WorkspaceEdit edit{
      .changes = {{{"file:///caf\xC3\xA9.sv", {{.range = at, .new_text = "x\n"}}}, {"file:///bad\xE9.sv", {}}}}};
  const WorkspaceEdit operations{.document_changes = {{
                                     CreateFile{.uri = "file:///new.sv"},
                                     TextDocumentEdit{.text_document = {.uri = "file:///a.sv", .version = {-4}}},
                                     TextDocumentEdit{.text_document = {.uri = "file:///b.sv"}},
                                 }}};
  const FormattingOptions options{.tab_size = 2, .insert_spaces = true, .properties = {{"\xE9", Json(0.5)}}};
  const CodeAction action{
      .title = "t", .kind = "quickfix", .diagnostics = diagnostics, .edit = Json::object(), .data = Json()};

  const auto same_text = [](const auto& record) {
    EXPECT_EQ(json::write(encode_written(record)), json::write(encode(record)));
  };
  same_text(outline);
  EXPECT_EQ(json::write(encode_written(Viewed{outline})), json::write(encode(outline)));
  same_text(std::vector<DocumentSymbol>{});
  same_text(diagnostics);
  same_text(std::vector<Diagnostic>{});
  same_text(edit);
  same_text(operations);
  same_text(options);
  same_text(action);
  same_text(SelectionRange{.chain = {at, at}});
  same_text(SemanticTokensEdit{.start = 18446744073709551615u, .delete_count = 0, .data = {0, 4294967295u}});
  same_text(SignatureHelp{.signatures = {{.label = "f(a)", .parameters = {{.label = {2, 3}}}}}, .active_parameter = 0});

  // Diagnostics that borrow their texts are written as those that own them, in a tree or straight.
  std::vector<DiagnosticView> views;
  for (const Diagnostic& diagnostic : diagnostics) {
    views.push_back({.range = diagnostic.range,
                     .severity = diagnostic.severity,
                     .code = diagnostic.code ? std::optional<std::string_view>(*diagnostic.code) : std::nullopt,
                     .source = diagnostic.source,
                     .message = diagnostic.message});
  }
  same_text(std::span<const DiagnosticView>(views));
  EXPECT_EQ(json::write(encode_written(std::span<const DiagnosticView>(views))), json::write(encode(diagnostics)));

  // A value written ahead goes into a tree as it stands, copied from a record that is kept and moved from one
  // that is given up.
  const PublishDiagnosticsParams kept{.uri = "file:///a.sv", .diagnostics = encode_written(diagnostics)};
  const Json params = encode(kept);
  EXPECT_EQ(json::write(params),
            json::write(encode(PublishDiagnosticsParams{.uri = "file:///a.sv", .diagnostics = encode(diagnostics)})));
  EXPECT_EQ(json::write(encode(PublishDiagnosticsParams(kept))), json::write(params));
  EXPECT_EQ(json::canonical_text(kept.diagnostics), json::canonical_text(encode_written(diagnostics)));
  same_text(action);
  const DocumentDiagnosticReport report{.kind = "full", .result_id = "3", .items = encode_written(diagnostics)};
  EXPECT_EQ(
      json::write(encode(report)),
      json::write(encode(DocumentDiagnosticReport{.kind = "full", .result_id = "3", .items = encode(diagnostics)})));
}

TEST(Failure, BecomesAnErrorResponseWithItsCode) {
  struct Case {
    Failure failure;
    std::int32_t code;
    std::string_view message;
  };
  const Case cases[] = {
      {Failure::unhandled_method("textDocument/hover"), -32601, "unhandled method: textDocument/hover"},
      {Failure::invalid_params("missing field `uri`"), -32602, "missing field `uri`"},
      {Failure::internal("broken"), -32603, "broken"},
      {Failure::refused("the file is too large to rename in"), -32803, "tarvex: the file is too large to rename in"},
      {Failure::coded("declined", -32801), -32801, "tarvex: declined"},
  };
  for (const auto& [failure, code, message] : cases) {
    const Response response = Failure(failure).into_response(std::string("r"));
    ASSERT_FALSE(response.outcome);
    EXPECT_EQ(response.outcome.error(), (ResponseError{code, std::string(message)}));
    EXPECT_EQ(response.id, RequestId(std::string("r")));
  }
}

}  // namespace
}  // namespace tarvex_server::protocol
