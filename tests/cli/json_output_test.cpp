// With `--output-format json`, standard output is one JSON document whatever the exit: in the check and in the
// format modes alike, also when the run stops before it reads a file.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/cli/shell.hpp"

namespace cli::json_output {
namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// What standard error says after "error: " on its first line.
std::string error_message(const std::string& err) {
  if (!err.starts_with("error: ")) return "";
  return err.substr(7, err.find('\n') - 7);
}

// The check's findings: an array of entries in one shape, and a stopped run one `run-error` entry of its message.
void expect_findings(const Outcome& outcome, bool stopped) {
  const Json all = Json::parse(outcome.out);
  ASSERT_TRUE(all.is_array());
  for (const Json& entry : all) {
    EXPECT_THAT(keys(entry), testing::ElementsAre("filename", "rule", "severity", "message", "location", "end_location",
                                                  "range", "fix"));
  }
  if (!stopped) return;
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]["rule"], "run-error");
  EXPECT_TRUE(all[0]["filename"].is_null());
  EXPECT_EQ(all[0]["message"], error_message(outcome.err));
}

// The format run's report: its status and exit code agree with the process, and a stopped run is one entry without
// a file that holds its message.
void expect_format_report(const Outcome& outcome, bool stopped) {
  const Json report = Json::parse(outcome.out);
  EXPECT_THAT(keys(report), testing::ElementsAre("status", "exit_code", "summary", "files"));
  EXPECT_EQ(report["exit_code"], outcome.code);
  EXPECT_THAT(keys(report["summary"]), testing::ElementsAre("changed", "unchanged", "cached", "errors"));
  const std::string status = report["status"];
  EXPECT_EQ(status == "error", outcome.code == 2);
  EXPECT_EQ(status == "would-reformat", outcome.code == 1);
  for (const Json& entry : report["files"]) {
    EXPECT_THAT(keys(entry), testing::ElementsAre("filename", "status", "cached", "error"));
    if (!entry["error"].is_null()) {
      EXPECT_THAT(keys(entry["error"]), testing::ElementsAre("category", "line", "column", "message"));
    }
  }
  if (!stopped) return;
  ASSERT_EQ(report["files"].size(), 1u);
  const Json& entry = report["files"][0];
  EXPECT_TRUE(entry["filename"].is_null());
  EXPECT_EQ(entry["error"]["category"], "run-error");
  EXPECT_EQ(entry["error"]["message"], error_message(outcome.err));
  EXPECT_EQ(report["summary"]["errors"], 1);
}

TEST(JsonOutput, IsOneDocumentOnEveryExitOfEveryMode) {
  const Project project{{"clean.sv", "module clean;\nendmodule\n"},
                        {"untidy.sv", "module untidy;\n\twire a;\nendmodule\n"},
                        {"broken.sv", "module broken (input a;\nendmodule\n"},
                        {"bad/tarvex.toml", "indent = \"wide\"\n"},
                        {"bad/a.sv", "module a;\nendmodule\n"}};
  struct Case {
    std::string arguments;  // after `tarvex`; JSON is asked for at the end
    int code;
    bool stopped;  // before any file was read
  };
  const Case cases[] = {
      {"check clean.sv", 0, false},
      {"check untidy.sv", 1, false},
      {"check broken.sv untidy.sv", 2, false},
      {"check gone.sv", 2, true},
      {"check --bogus clean.sv", 2, true},
      {"check --line-length 5 clean.sv", 2, true},
      {"check bad", 2, true},
      {"check clean.sv gone.sv", 2, true},
      {"--check clean.sv", 0, false},
      {"--check untidy.sv", 1, false},
      {"--check broken.sv untidy.sv", 2, false},
      {"--check gone.sv", 2, true},
      {"--check --bogus clean.sv", 2, true},
      {"--check --line-length 5 clean.sv", 2, true},
      {"--check bad", 2, true},
      {"--check clean.sv gone.sv", 2, true},
      {"--diff untidy.sv", 2, true},
      {"--no-cache untidy.sv", 0, false},
      {"--no-cache broken.sv", 2, false},
      {"gone.sv", 2, true},
      {"format --stdin-filename x.sv - <untidy.sv", 2, true},
  };
  for (const Case& c : cases) {
    const std::string command = "tarvex " + c.arguments + " --output-format json";
    SCOPED_TRACE(command);
    const Outcome outcome = project.run(command);
    ASSERT_EQ(outcome.code, c.code) << outcome.err;
    if (c.stopped) {
      ASSERT_NE(error_message(outcome.err), "") << outcome.err;
    }
    if (c.arguments.starts_with("check")) {
      expect_findings(outcome, c.stopped);
    } else {
      expect_format_report(outcome, c.stopped);
    }
  }
}

}  // namespace
}  // namespace cli::json_output
