// Neovim's built-in client against the real server.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <sys/wait.h>

#include "tests/support/temp_dir.hpp"

namespace cli {
namespace {

using testing::HasSubstr;

TEST(Neovim, SeesAnErrorAndSeesItCleared) {
  support::TempDir dir;
  const std::string result = dir.absolute("result");
  const std::string command = "XDG_CACHE_HOME='" + dir.absolute("cache") +
                              "' TARVEX_SERVER='" TARVEX_BIN_DIR "/tarvex-server' EXAMPLE_FILE='" TARVEX_EXAMPLES_DIR
                              "/rtl/byte_fifo.sv' RESULT_FILE='" +
                              result +
                              "' nvim --headless --clean -u NONE -c 'luafile " TARVEX_CLIENTS_DIR
                              "/neovim.lua' </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(result);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  EXPECT_THAT(text.str(), HasSubstr("saw an error\nerror: "));
  EXPECT_THAT(text.str(), HasSubstr("saw the error cleared\nsaw the fifo's ports offered\nport clk sorts as 0clk\n"
                                    "saw the server stopped\n"));
}

}  // namespace
}  // namespace cli
