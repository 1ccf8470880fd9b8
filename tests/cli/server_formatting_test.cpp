// Formatting and lint fixes through the language server, checked against the command line and applied as an
// editor applies them.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include <gmock/gmock.h>

#include "tests/cli/language_client.hpp"
#include "tests/cli/shell.hpp"
#include "tests/support/designs.hpp"

namespace cli::server_formatting {
namespace {

using testing::HasSubstr;

Json range(int start_line, int start_character, int end_line, int end_character) {
  return {{"start", {{"line", start_line}, {"character", start_character}}},
          {"end", {{"line", end_line}, {"character", end_character}}}};
}

Json options(int tab_size, bool insert_spaces = true) {
  return {{"tabSize", tab_size}, {"insertSpaces", insert_spaces}};
}

std::string uri_of(const std::string& path) { return "file://" + path; }

void open(LanguageClient& client, const std::string& uri, const std::string& text, int version = 1) {
  client.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "systemverilog"}, {"version", version}, {"text", text}}}});
}

const std::string Untidy =
    "module m(input a, output   b);\n"
    "assign b=a;\n"
    "always @* begin\n"
    "if (a) begin\n"
    "x = 1;\n"
    "end\n"
    "end\n"
    "endmodule\n";

class ServerFormatting : public testing::Test {
 protected:
  Project project{{"rtl/a.sv", Untidy}};
  LanguageClient client;
  int next_id = 10;

  void SetUp() override {
    client.initialize({{"capabilities", Json::object()}, {"rootUri", uri_of(project.absolute(""))}});
  }

  Json ask(const std::string& method, const Json& params) {
    const int id = next_id++;
    client.request(id, method, params);
    return client.response(id);
  }

  Json format(const std::string& uri, int tab_size = 2) {
    return ask("textDocument/formatting", {{"textDocument", {{"uri", uri}}}, {"options", options(tab_size)}});
  }

  void settings(const Json& tarvex) {
    client.notify("workspace/didChangeConfiguration", {{"settings", {{"tarvex", tarvex}}}});
  }
};

// The project file beats the editor's settings, which beat the editor's tab size; each answer is what `tarvex`
// writes under the same project file.
TEST_F(ServerFormatting, AWholeDocumentIsWhatTheCommandLineWrites) {
  const std::string uri = uri_of(project.absolute("rtl/a.sv"));
  open(client, uri, Untidy);
  const auto formatted_as_cli = [&](const std::string& flags) {
    return project.run("tarvex --stdout --no-cache " + flags + " rtl/a.sv").out;
  };

  project.write("tarvex.toml", "indent = 4\n");
  settings({{"indent", 6}});
  Json answer = format(uri, 3);
  ASSERT_EQ(answer["result"].size(), 1u) << answer;
  EXPECT_EQ(answer["result"][0]["range"], range(0, 0, 8, 0));
  EXPECT_EQ(answer["result"][0]["newText"], formatted_as_cli(""));
  EXPECT_THAT(answer["result"][0]["newText"].get<std::string>(), HasSubstr("\n    assign b = a;\n"));

  // An edited project file counts at the next request.
  project.write("tarvex.toml", "");
  answer = format(uri, 3);
  EXPECT_EQ(answer["result"][0]["newText"], formatted_as_cli("--indent 6"));
  settings(Json::object());
  answer = format(uri, 3);
  EXPECT_EQ(answer["result"][0]["newText"], formatted_as_cli("--indent 3"));

  // Formatted text answers no edit, never null; a document that is not open answers null.
  client.notify("textDocument/didChange",
                {{"textDocument", {{"uri", uri}, {"version", 2}}},
                 {"contentChanges", Json::array({{{"text", formatted_as_cli("--indent 3")}}})}});
  EXPECT_EQ(format(uri, 3)["result"], Json::array());
  EXPECT_TRUE(format(uri_of(project.absolute("rtl/A.sv")))["result"].is_null());
}

TEST_F(ServerFormatting, ASelectionIsFormattedBesideAnErrorAndTheRestKeepsItsBytes) {
  const std::string uri = uri_of(project.absolute("rtl/b.sv"));
  const std::string text = Untidy + "module broken(;\nendmodule\n";
  open(client, uri, text);
  const Json answer = ask("textDocument/rangeFormatting",
                          {{"textDocument", {{"uri", uri}}}, {"range", range(1, 0, 2, 0)}, {"options", options(2)}});
  ASSERT_EQ(answer["result"].size(), 1u) << answer;
  const std::string expected = "module m(input a, output   b);\n  assign b = a;\n" + text.substr(text.find("always"));
  EXPECT_EQ(applied(text, answer["result"]), expected);

  // The error itself is refused, shown, and changes nothing.
  const Json refused =
      ask("textDocument/rangesFormatting",
          {{"textDocument", {{"uri", uri}}}, {"ranges", Json::array({range(8, 0, 8, 3)})}, {"options", options(2)}});
  EXPECT_EQ(refused["result"], Json::array());
  const Json shown = client.notification("window/showMessage");
  EXPECT_THAT(shown["params"]["message"].get<std::string>(),
              HasSubstr("tarvex: cannot format — cannot format the selection: it contains a syntax error"));
  EXPECT_EQ(ask("textDocument/rangesFormatting",
                {{"textDocument", {{"uri", uri}}}, {"ranges", Json::array()}, {"options", options(2)}})["result"],
            Json::array());
}

TEST_F(ServerFormatting, TheAutomaticStyleAgreesBetweenASelectionAndTheWhole) {
  settings({{"format", {{"style", "auto"}}}});
  const std::string uri = uri_of(project.absolute("rtl/c.sv"));
  const std::string text =
      "module m;\n"
      "  always @*\n"
      "  begin\n"
      "      x = 1;\n"
      "  end\n"
      "endmodule\n";
  project.write("rtl/c.sv", text);
  open(client, uri, text);
  const Json whole = format(uri);
  ASSERT_EQ(whole["result"].size(), 1u) << whole;
  EXPECT_EQ(whole["result"][0]["newText"], project.run("tarvex --stdout --no-cache --style auto rtl/c.sv").out);
  const Json selection = ask("textDocument/rangeFormatting",
                             {{"textDocument", {{"uri", uri}}}, {"range", range(0, 0, 6, 0)}, {"options", options(2)}});
  ASSERT_EQ(selection["result"].size(), 1u) << selection;
  EXPECT_EQ(applied(text, selection["result"]), applied(text, whole["result"]));
}

TEST_F(ServerFormatting, ABrokenProjectFileWarnsOncePerDocument) {
  project.write("rtl/tarvex.toml", "indent = = 4\n");
  const std::string first = uri_of(project.absolute("rtl/a.sv"));
  const std::string second = uri_of(project.absolute("rtl/d.sv"));
  open(client, first, Untidy);
  open(client, second, Untidy);
  EXPECT_EQ(format(first)["result"].size(), 1u);
  ask("textDocument/rangeFormatting",
      {{"textDocument", {{"uri", first}}}, {"range", range(1, 0, 1, 0)}, {"options", options(2)}});
  format(second);
  std::vector<std::string> warnings;
  for (const Json& message : client.seen()) {
    if (message.value("method", "") == "window/showMessage") warnings.push_back(message["params"]["message"]);
  }
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_THAT(warnings[0], HasSubstr("tarvex.toml"));
  EXPECT_THAT(warnings[0], HasSubstr(" — formatting with default settings"));
  EXPECT_EQ(warnings[0], warnings[1]);
}

TEST_F(ServerFormatting, SavingFormatsOnlyWhenAskedAndIgnoresTheTabSize) {
  const std::string uri = uri_of(project.absolute("rtl/a.sv"));
  open(client, uri, Untidy);
  const Json save = {{"textDocument", {{"uri", uri}}}, {"reason", 1}};
  EXPECT_TRUE(ask("textDocument/willSaveWaitUntil", save)["result"].is_null());
  settings({{"formatOnSave", true}});
  const Json answer = ask("textDocument/willSaveWaitUntil", save);
  ASSERT_EQ(answer["result"].size(), 1u) << answer;
  EXPECT_EQ(answer["result"][0]["newText"], project.run("tarvex --stdout --no-cache rtl/a.sv").out);
}

// Trailing blanks on line 1, and on line 4 inside a format-off region.
const std::string Spaced =
    "module m;\n"
    "  wire a;  \n"
    "  // tarvex: off\n"
    "  wire   keep;\n"
    "  wire b;  \n"
    "  // tarvex: on\n"
    "endmodule\n";

TEST_F(ServerFormatting, AQuickFixClearsItsFindingAndTheFixAllSparesAFence) {
  const std::string uri = uri_of(project.absolute("rtl/m.sv"));
  open(client, uri, Spaced);
  const Json before = client.diagnostics_for(uri);
  ASSERT_EQ(std::ranges::count(before, Json("no-trailing-whitespace"), [](const Json& d) { return d["code"]; }), 2)
      << before;

  const Json context = {{"diagnostics", Json::array()}};
  const Json at_caret =
      ask("textDocument/codeAction",
          {{"textDocument", {{"uri", uri}}}, {"range", range(1, 10, 1, 10)}, {"context", context}})["result"];
  ASSERT_EQ(at_caret.size(), 2u) << at_caret;
  EXPECT_EQ(at_caret[0]["kind"], "quickfix");
  EXPECT_EQ(at_caret[0]["title"], "tarvex: no whitespace at the end of a line [no-trailing-whitespace]");
  EXPECT_EQ(at_caret[0]["diagnostics"][0]["code"], "no-trailing-whitespace");
  EXPECT_EQ(at_caret[1]["kind"], "source.fixAll.tarvex");

  const std::string fixed = applied(Spaced, at_caret[0]["edit"]["changes"][uri]);
  EXPECT_EQ(fixed, "module m;\n  wire a;\n" + Spaced.substr(Spaced.find("  // tarvex: off")));
  const std::string all = applied(Spaced, at_caret[1]["edit"]["changes"][uri]);
  EXPECT_EQ(all, fixed);  // the blanks inside the fence stay

  client.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges", Json::array({{{"text", fixed}}})}});
  const Json after = client.diagnostics_for(uri);
  EXPECT_EQ(std::ranges::count(after, Json("no-trailing-whitespace"), [](const Json& d) { return d["code"]; }), 1);

  // Inside the fence there is nothing to offer; `only` narrows the groups.
  const Json in_fence = ask("textDocument/codeAction", {{"textDocument", {{"uri", uri}}},
                                                        {"range", range(4, 9, 4, 9)},
                                                        {"context", {{"only", Json::array({"quickfix"})}}}});
  EXPECT_EQ(in_fence["result"], Json::array());
  EXPECT_EQ(ask("textDocument/codeAction", {{"textDocument", {{"uri", uri}}},
                                            {"range", range(1, 0, 1, 0)},
                                            {"context", {{"only", Json::array()}}}})["result"],
            Json::array());
  EXPECT_TRUE(
      ask("textDocument/codeAction",
          {{"textDocument", {{"uri", uri + "x"}}}, {"range", range(1, 0, 1, 0)}, {"context", context}})["result"]
          .is_null());
}

TEST_F(ServerFormatting, ANetlistOnTheLargeFilePathIsNotFormatted) {
  std::string netlist = "module big;\n  wire n;\n";
  while (netlist.size() < (5u << 20)) netlist += "  cell   c(.a(n));\n";
  netlist += "endmodule\n";
  const std::string uri = uri_of(project.absolute("rtl/big.v"));
  open(client, uri, netlist);
  EXPECT_EQ(format(uri)["result"], Json::array());
  const Json shown = client.notification("window/showMessage");
  EXPECT_EQ(shown["params"]["message"],
            "tarvex: cannot format — this buffer is over tarvex.largeFile.threshold and is open on the large-file "
            "fast path");
}

std::string lines_command(int first, int last) {
  return "tarvex --stdout --no-cache --lines " + std::to_string(first) + "-" + std::to_string(last);
}

// Whatever the indentation of its first line, a selection is laid out at the depth of its constructs, as the command
// line lays out the same lines.
TEST_F(ServerFormatting, ASelectionStandsAtItsDepthAsOnTheCommandLine) {
  struct Case {
    std::string text;
    int first, last;  // 1-based lines
    std::string expected;
  };
  const Case cases[] = {
      {"module m;\nlogic   x;\n  assign   x = 1;\nendmodule\n", 2, 3,
       "module m;\n  logic x;\n  assign x = 1;\nendmodule\n"},
      {"module m;\n      assign   x = 1;\nendmodule\n", 2, 2, "module m;\n  assign x = 1;\nendmodule\n"},
      {"module m;\n  always_comb begin\n  if (a) x = 1;\n  else x = 0;\n  end\nendmodule\n", 3, 4,
       "module m;\n  always_comb begin\n    if (a) x = 1;\n    else x = 0;\n  end\nendmodule\n"},
      {"package p;\n  class c;\nint   x;\n  endclass\nendpackage\n", 3, 3,
       "package p;\n  class c;\n    int x;\n  endclass\nendpackage\n"},
      // A generate branch without `begin` indents its body all the same.
      {"module m;\n  if (P)\n    always_comb begin\n  x =  1;\n    end\nendmodule\n", 4, 4,
       "module m;\n  if (P)\n    always_comb begin\n      x = 1;\n    end\nendmodule\n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string path = "rtl/depth" + std::to_string(i) + ".sv";
    project.write(path, c.text);
    const std::string uri = uri_of(project.absolute(path));
    open(client, uri, c.text);
    const Json answer =
        ask("textDocument/rangeFormatting",
            {{"textDocument", {{"uri", uri}}}, {"range", range(c.first - 1, 0, c.last, 0)}, {"options", options(2)}});
    EXPECT_EQ(applied(c.text, answer["result"]), c.expected) << "server: " << c.text;
    EXPECT_EQ(project.run(lines_command(c.first, c.last) + " " + path).out, c.expected) << "tarvex: " << c.text;
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// The source files below a directory, in path order.
// A client for formatting files opened by their own paths; the large-file path is off, so that every file is
// formatted as the command line formats it.
class DesignClient {
 public:
  DesignClient() {
    client_.initialize({{"capabilities", Json::object()}});
    client_.notify("workspace/didChangeConfiguration",
                   {{"settings", {{"tarvex", {{"largeFile", {{"threshold", 0}}}}}}}});
  }

  // The text the answer leaves, given what was open.
  std::string formatted(const std::filesystem::path& file, const std::string& text, const std::string& method,
                        Json params) {
    const std::string uri = uri_of(file.string());
    open(client_, uri, text);
    params["textDocument"] = {{"uri", uri}};
    params["options"] = options(2);
    client_.request(id_, method, params);
    const Json answer = client_.response(id_++)["result"];
    client_.notify("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
    return applied(text, answer);
  }

 private:
  LanguageClient client_;
  int id_ = 10;
};

// Every source file of the designs below TARVEX_DESIGNS, when it names a directory: what the server answers to a
// whole-document format, applied, is what `tarvex --stdout` writes, and a file the command line refuses is refused by
// the server. The designs are not part of the repository, so CI skips this.
TEST(ServerFormattingDesigns, EveryFileFormatsAsOnTheCommandLine) {
  const std::vector<std::filesystem::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  Project scratch;
  DesignClient client;
  for (const std::filesystem::path& design : designs) {
    int agreed = 0, refused = 0;
    for (const std::filesystem::path& file : support::source_files(design)) {
      const std::string text = read_file(file);
      const std::string answer = client.formatted(file, text, "textDocument/formatting", Json::object());
      const Outcome cli = scratch.run("tarvex --stdout --no-cache '" + file.string() + "'");
      if (cli.code == 0) {
        EXPECT_EQ(answer, cli.out) << file;
        ++agreed;
      } else {
        EXPECT_EQ(answer, text) << file;
        ++refused;
      }
    }
    std::cout << design.filename().string() << ": formatted alike " << agreed << " files; refused by both " << refused
              << " files\n";
  }
}

// The 1-based lines of `before` that hold the bytes `after` changes: from the line of the first differing byte to
// the line of the last one. Equal texts have none.
std::optional<std::pair<int, int>> changed_lines(const std::string& before, const std::string& after) {
  if (before == after) return std::nullopt;
  const std::size_t common = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < common && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < common - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  const auto line_of = [&](std::size_t offset) {
    return 1 + static_cast<int>(std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  };
  const std::size_t end = before.size() - suffix;
  return std::pair(line_of(prefix), line_of(end > prefix ? end - 1 : prefix));
}

// The line of "parse error: 53:2: ..." in what the command line printed.
std::optional<int> parse_error_line(const std::string& printed) {
  const std::size_t at = printed.find("parse error: ");
  if (at == std::string::npos) return std::nullopt;
  return std::atoi(printed.c_str() + at + 13);
}

// In each design, 20 random files each get a random selection of up to 20 lines. `tarvex --lines` re-renders the
// whole module items those lines meet, the server the smallest constructs they cover (items or statements), so the
// server's answer is either what the command line writes or a change that lies inside the lines the command line
// changes; every other byte stays. A selection the command line refuses changes nothing in the server either, unless
// the refusal is a syntax error outside it.
TEST(ServerFormattingDesigns, RandomSelectionsChangeNoMoreThanTheCommandLine) {
  const std::vector<std::filesystem::path> designs = support::design_folders();
  if (designs.empty()) GTEST_SKIP() << support::no_design_folders();
  Project scratch;
  DesignClient client;
  std::mt19937 generator(16);
  for (const std::filesystem::path& design : designs) {
    const std::vector<std::filesystem::path> files = support::source_files(design);
    int alike = 0, finer = 0, unchanged = 0, beside_errors = 0, refused = 0;
    for (int pick = 0; pick < 20; ++pick) {
      const std::filesystem::path& file = files[generator() % files.size()];
      const std::string text = read_file(file);
      const int lines = static_cast<int>(std::ranges::count(text, '\n')) + 1;
      const int first = 1 + static_cast<int>(generator() % lines);
      const int last = std::min(lines, first + static_cast<int>(generator() % 20));
      const std::string where = file.string() + " lines " + std::to_string(first) + "-" + std::to_string(last);
      // From the start of the first line to the start of the line after the last, which the last line ends at.
      const std::string answer =
          client.formatted(file, text, "textDocument/rangeFormatting", {{"range", range(first - 1, 0, last, 0)}});
      const Outcome cli = scratch.run(lines_command(first, last) + " '" + file.string() + "'");
      if (cli.code != 0) {
        // The server formats a selection beside a syntax error elsewhere, where the command line refuses the file.
        const std::optional<int> error = parse_error_line(cli.err);
        if (error && (*error < first || *error > last) && answer != text) {
          ++beside_errors;
        } else {
          EXPECT_EQ(answer, text) << where << ": " << cli.err;
          ++refused;
        }
      } else if (answer == cli.out) {
        ++alike;
      } else if (answer == text) {
        ++unchanged;
      } else {
        const auto server_lines = changed_lines(text, answer);
        const auto cli_lines = changed_lines(text, cli.out);
        ASSERT_TRUE(server_lines) << where;
        ASSERT_TRUE(cli_lines) << where << ": the command line changes nothing there";
        EXPECT_LE(cli_lines->first, server_lines->first) << where;
        EXPECT_GE(cli_lines->second, server_lines->second) << where;
        ++finer;
      }
    }
    std::cout << design.filename().string() << ": " << alike << " selections as on the command line, " << finer
              << " changed within its lines, " << unchanged << " left as they were, " << beside_errors
              << " formatted beside a syntax error the command line refuses, " << refused << " refused by both\n";
  }
}

}  // namespace
}  // namespace cli::server_formatting
