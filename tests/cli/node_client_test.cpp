// The protocol library of VS Code's client, under Node.js, against the real server. `./dev test` installs it
// from the lock file beside the scripts.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <sys/wait.h>

namespace cli::node_client {
namespace {

// Runs one script of the client folder against the server; it exits with 0 when every step saw what it waited for.
void run_client(const std::string& script) {
  ASSERT_TRUE(std::filesystem::exists(TARVEX_CLIENTS_DIR "/node/node_modules/vscode-languageserver-protocol"))
      << "run `npm ci` in " TARVEX_CLIENTS_DIR "/node, as `./dev test` does";
  const std::string command =
      "node '" TARVEX_CLIENTS_DIR "/node/" + script + "' '" TARVEX_BIN_DIR "/tarvex-server' </dev/null >/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script;
}

TEST(NodeClient, RunsTheLifeCycleDocumentSyncAndDiagnostics) { run_client("client.mjs"); }

// Every refactoring request and command, each workspace edit applied by the client and the project read again.
TEST(NodeClient, AppliesTheWorkspaceEditOfEachRefactoring) { run_client("edits.mjs"); }

// Every other advertised request, once each over a project on disk, each answer checked against the library's types.
TEST(NodeClient, AnswersEveryAdvertisedRequestInItsShape) { run_client("requests.mjs"); }

// A rename applied over many files, told of by the file watcher, and references asked at once: they wait for the
// rescan the file events began, and count every renamed reference.
TEST(NodeClient, AnswersAfterTheFileEventsItWasToldOf) { run_client("watched.mjs"); }

// A client that pulls diagnostics is asked to pull again where a client that is sent them would be sent them again.
TEST(NodeClient, AsksAClientThatPullsToPullAgainWhenSettingsOrAnotherFileMoveItsFindings) { run_client("pull.mjs"); }

}  // namespace
}  // namespace cli::node_client
