#include "bench/program_run.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

double seconds(timeval time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

std::string quoted(const std::string& argument) {
  std::string quoted = "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<ProgramRun> run_program(const std::string& name, const std::vector<std::string>& arguments,
                                      int highest_status) {
  const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe");
  std::string command = quoted(here.string()) + " " + RunnerFlag + " " + quoted((here.parent_path() / name).string());
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  std::FILE* const runner = popen(command.c_str(), "r");
  if (!runner) return std::nullopt;
  ProgramRun run;
  int status = -1;
  const int read = std::fscanf(runner, "%lf %lf %lf %lf %d", &run.peak_resident_bytes, &run.user_seconds,
                               &run.system_seconds, &run.wall_seconds, &status);
  if (pclose(runner) != 0 || read != 5 || status > highest_status) return std::nullopt;
  return run;
}

int run_and_report(char** command) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return 2;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  // The peak is given in KiB.
  fmt::print("{} {} {} {} {}\n", static_cast<double>(usage.ru_maxrss) * 1024, seconds(usage.ru_utime),
             seconds(usage.ru_stime), wall.count(), WIFEXITED(status) ? WEXITSTATUS(status) : 255);
  return 0;
}

}  // namespace bench
