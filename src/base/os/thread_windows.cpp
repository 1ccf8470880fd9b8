#include <algorithm>
#include <bit>
#include <exception>

#include <process.h>
#include <windows.h>

#include "base/os/thread.hpp"
#include "base/os/windows.hpp"

namespace base::os {
namespace {

// Windows 10 names threads for debuggers; older systems lack the call, and a thread without a name is no loss.
void name_this_thread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!set_description) return;
  if (const std::optional<std::wstring> wide_name = windows::wide(name)) {
    set_description(GetCurrentThread(), wide_name->c_str());
  }
}

}  // namespace

struct Thread::State {
  std::string name;
  std::function<void()> work;
  std::exception_ptr thrown;
  HANDLE handle = nullptr;

  // The thread keeps the state alive by itself, so that it may outlive a detached `Thread`.
  static unsigned __stdcall run(void* argument) {
    const std::unique_ptr<std::shared_ptr<State>> owner(static_cast<std::shared_ptr<State>*>(argument));
    State& state = **owner;
    name_this_thread(state.name);
    try {
      state.work();
    } catch (...) {
      state.thrown = std::current_exception();
    }
    return 0;
  }

  void wait() const {
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
  }
};

Result<Thread> Thread::start(std::string name, std::size_t stack_size, std::function<void()> work) {
  auto state = std::make_shared<State>(State{.name = std::move(name), .work = std::move(work)});
  auto owner = std::make_unique<std::shared_ptr<State>>(state);
  // The C runtime's own start keeps its per-thread state right; the size is what is reserved, not committed.
  const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), State::run, owner.get(),
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return fail(windows::describe(GetLastError()));
  state->handle = reinterpret_cast<HANDLE>(handle);
  static_cast<void>(owner.release());
  return Thread(std::move(state));
}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;

Thread::~Thread() {
  if (state_) state_->wait();
}

void Thread::join() {
  const std::shared_ptr<State> state = std::move(state_);
  state->wait();
  if (state->thrown) std::rethrow_exception(state->thrown);
}

void Thread::detach() {
  const std::shared_ptr<State> state = std::move(state_);
  if (state) CloseHandle(state->handle);
}

std::size_t processor_count() {
  DWORD_PTR allowed = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &allowed, &system) && allowed != 0) {
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(allowed)));
  }
  return std::max<std::size_t>(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), 1);
}

}  // namespace base::os
