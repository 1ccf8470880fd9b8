// The protocol library of VS Code's client, under Node.js, against the real server. `./dev test` installs it
// from the lock file beside the script.
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <sys/wait.h>

namespace cli {
namespace {

TEST(NodeClient, RunsTheLifeCycleDocumentSyncAndDiagnostics) {
  ASSERT_TRUE(std::filesystem::exists(TARVEX_CLIENTS_DIR "/node/node_modules/vscode-languageserver-protocol"))
      << "run `npm ci` in " TARVEX_CLIENTS_DIR "/node, as `./dev test` does";
  const int status = std::system("node '" TARVEX_CLIENTS_DIR "/node/client.mjs' '" TARVEX_BIN_DIR
                                 "/tarvex-server' </dev/null >/dev/null");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// Every refactoring request and command, each workspace edit applied by the client and the project read again.
TEST(NodeClient, AppliesTheWorkspaceEditOfEachRefactoring) {
  ASSERT_TRUE(std::filesystem::exists(TARVEX_CLIENTS_DIR "/node/node_modules/vscode-languageserver-protocol"))
      << "run `npm ci` in " TARVEX_CLIENTS_DIR "/node, as `./dev test` does";
  const int status = std::system("node '" TARVEX_CLIENTS_DIR "/node/edits.mjs' '" TARVEX_BIN_DIR
                                 "/tarvex-server' </dev/null >/dev/null");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace cli

namespace cli {
namespace {

// Every other advertised request, once each over a project on disk, each answer checked against the library's types.
TEST(NodeClient, AnswersEveryAdvertisedRequestInItsShape) {
  ASSERT_TRUE(std::filesystem::exists(TARVEX_CLIENTS_DIR "/node/node_modules/vscode-languageserver-protocol"))
      << "run `npm ci` in " TARVEX_CLIENTS_DIR "/node, as `./dev test` does";
  const int status = std::system("node '" TARVEX_CLIENTS_DIR "/node/requests.mjs' '" TARVEX_BIN_DIR
                                 "/tarvex-server' </dev/null >/dev/null");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace cli
