// The programs of this build, run as a user runs them, with what the kernel counted of each run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct ProgramRun {
  double peak_resident_bytes = 0;
  double user_seconds = 0;
  double system_seconds = 0;
  double wall_seconds = 0;
};

// Runs the program of that name beside this benchmark, its output thrown away. None if it did not run, or ended
// with a status above `highest_status`: by default 1 (a file that would be reformatted, or that has findings); 2 also
// takes a run over a tree where some files cannot be checked.
std::optional<ProgramRun> run_program(const std::string& name, const std::vector<std::string>& arguments,
                                      int highest_status = 1);

// A process's peak resident memory, as the kernel keeps it, starts from that of the process it was forked from. So
// that a run reads only the program's own, this binary starts itself in a small process that does no more than
// run the program and report what it counted: this is that process's work, given the program and its arguments.
inline constexpr char RunnerFlag[] = "--run-program";
int run_and_report(char** command);

}  // namespace bench
