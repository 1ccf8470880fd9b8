// Runs a program under ptrace and ends it with SIGKILL at a chosen moment, to show what a crash at that moment
// leaves on disk. A moment is the entry of a system call that changes a file whose path holds a given text: an
// open for writing, a write, a rename, an unlink, a truncation or a change of permissions. Counting the same
// program on the same input gives the same moments, so a test picks them by number.
//
// It is meant as TARVEX_RUNNER, so the tests' own clients start the program through it, and it reads its
// settings from the environment:
//   KILL_AT=N          SIGKILL at the entry of moment N (1-based); none: run to the end
//   KILL_AT_MATCH=TEXT only files whose path holds TEXT count; none: every file
//   KILL_AT_TORN=1     when moment N is a write, half its bytes are written before the kill
//   KILL_AT_RENAMES=1  only renames count, which are the replacements of files
//   KILL_AT_NO_EXCHANGE=1 every exchange of two files fails with EINVAL, as on a file system that cannot exchange
//   KILL_AT_RUN=CMD    instead of the kill, the shell runs CMD while the program waits at moment N, and then the
//                      program goes on: another program's change that lands at that very moment
//   KILL_AT_COUNT=FILE the number of moments seen is written there at the end
//   KILL_AT_LOG=FILE   each moment seen is written there, one a line: the call's name and the paths it touches
// The exit code is the program's, or 128 + the signal that ended it; 125 when tracing is not allowed here.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if !defined(__x86_64__)
#error "the tracer reads x86-64 registers"
#endif

std::optional<std::string> setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A NUL-terminated string in the traced process.
std::string string_at(pid_t tid, std::uint64_t address) {
  std::string text;
  char buffer[256];
  while (text.size() < 65536) {
    iovec local{buffer, sizeof buffer};
    iovec remote{reinterpret_cast<void*>(address + text.size()), sizeof buffer};
    const ssize_t got = process_vm_readv(tid, &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    const std::string_view chunk(buffer, static_cast<std::size_t>(got));
    const std::size_t end = chunk.find('\0');
    text.append(chunk.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  return text;
}

// What a descriptor of the traced process names: a path for a file, else `pipe:[…]` and the like.
std::string file_of(pid_t tid, std::uint64_t descriptor) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(tid) + "/fd/" + std::to_string(descriptor);
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

bool writes_to(std::uint64_t flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// The paths a changing system call touches; none when it changes nothing.
std::vector<std::string> touched(pid_t tid, const user_regs_struct& regs) {
  switch (regs.orig_rax) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_ftruncate:
    case SYS_fchmod:
    case SYS_fchown:
    case SYS_fsync:
    case SYS_fdatasync: {
      const std::string file = file_of(tid, regs.rdi);
      if (!file.starts_with('/') || file.starts_with("/dev/")) return {};
      return {file};
    }
    case SYS_open:
    case SYS_creat:
      return regs.orig_rax == SYS_creat || writes_to(regs.rsi) ? std::vector{string_at(tid, regs.rdi)}
                                                               : std::vector<std::string>{};
    case SYS_openat:
      return writes_to(regs.rdx) ? std::vector{string_at(tid, regs.rsi)} : std::vector<std::string>{};
    case SYS_rename:
    case SYS_link:
      return {string_at(tid, regs.rdi), string_at(tid, regs.rsi)};
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
      return {string_at(tid, regs.rsi), string_at(tid, regs.r10)};
    case SYS_unlink:
    case SYS_truncate:
    case SYS_chmod:
      return {string_at(tid, regs.rdi)};
    case SYS_unlinkat:
    case SYS_fchmodat:
      return {string_at(tid, regs.rsi)};
    default:
      return {};
  }
}

const char* name_of(const user_regs_struct& regs) {
  switch (regs.orig_rax) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
      return "write";
    case SYS_ftruncate:
    case SYS_truncate:
      return "truncate";
    case SYS_fchmod:
    case SYS_fchown:
    case SYS_chmod:
    case SYS_fchmodat:
      return "chmod";
    case SYS_fsync:
    case SYS_fdatasync:
      return "fsync";
    case SYS_open:
    case SYS_creat:
    case SYS_openat:
      return "open";
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
      return "rename";
    case SYS_link:
    case SYS_linkat:
      return "link";
    default:
      return "unlink";
  }
}

bool renames(const user_regs_struct& regs) {
  return regs.orig_rax == SYS_rename || regs.orig_rax == SYS_renameat || regs.orig_rax == SYS_renameat2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: kill_at program [arguments...]\n", stderr);
    return 2;
  }
  const std::optional<std::string> at_text = setting("KILL_AT");
  const long at = at_text ? std::strtol(at_text->c_str(), nullptr, 10) : 0;
  const std::string match = setting("KILL_AT_MATCH").value_or("");
  const bool torn = setting("KILL_AT_TORN") == "1";
  const bool renames_only = setting("KILL_AT_RENAMES") == "1";
  const bool no_exchange = setting("KILL_AT_NO_EXCHANGE") == "1";
  const std::optional<std::string> run = setting("KILL_AT_RUN");
  const std::optional<std::string> log_name = setting("KILL_AT_LOG");
  std::ofstream log;
  if (log_name) log.open(*log_name);

  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    raise(SIGSTOP);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
  ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);

  long seen = 0;
  pid_t torn_in = 0;         // the thread whose shortened write ends in the kill
  std::set<pid_t> refusing;  // threads in an exchange that is refused
  int code = 0;
  for (;;) {
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid != child) continue;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    if (signal == (SIGTRAP | 0x80)) {
      user_regs_struct regs{};
      ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
      if (refusing.erase(tid)) {
        regs.rax = static_cast<std::uint64_t>(-EINVAL);
        ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
        ptrace(PTRACE_SYSCALL, tid, nullptr, nullptr);
        continue;
      }
      const bool entry = static_cast<long>(regs.rax) == -ENOSYS;
      if (!entry && tid == torn_in) {
        kill(child, SIGKILL);
        continue;
      }
      if (entry && torn_in == 0 && (!renames_only || renames(regs))) {
        bool counts = false;
        const std::vector<std::string> paths = touched(tid, regs);
        for (const std::string& path : paths) counts = counts || path.find(match) != std::string::npos;
        if (counts && log_name) {
          log << name_of(regs);
          for (const std::string& path : paths) log << ' ' << path;
          log << std::endl;
        }
        if (counts && ++seen == at) {
          if (run) {
            if (std::system(run->c_str()) != 0) std::fprintf(stderr, "kill_at: `%s` failed\n", run->c_str());
          } else if (torn && (regs.orig_rax == SYS_write || regs.orig_rax == SYS_pwrite64) && regs.rdx > 1) {
            regs.rdx /= 2;
            ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
            torn_in = tid;
          } else {
            kill(child, SIGKILL);
            continue;
          }
        }
      }
      constexpr std::uint64_t RenameExchange = 1U << 1;
      if (entry && no_exchange && regs.orig_rax == SYS_renameat2 && (regs.r8 & RenameExchange) != 0) {
        // No call at all; its exit then says EINVAL.
        regs.orig_rax = static_cast<std::uint64_t>(-1);
        ptrace(PTRACE_SETREGS, tid, nullptr, &regs);
        refusing.insert(tid);
      }
      ptrace(PTRACE_SYSCALL, tid, nullptr, nullptr);
      continue;
    }
    // Events (a new thread, exec) and a new thread's first stop are not the program's signals.
    const bool event = (status >> 16) != 0;
    const bool ours = event || signal == SIGSTOP || signal == SIGTRAP;
    ptrace(PTRACE_SYSCALL, tid, nullptr, ours ? nullptr : reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  if (const std::optional<std::string> count = setting("KILL_AT_COUNT")) std::ofstream(*count) << seen << "\n";
  return code;
}
