#include <algorithm>
#include <exception>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "base/os/posix.hpp"
#include "base/os/thread.hpp"

namespace base::os {

struct Thread::State {
  std::string name;
  std::function<void()> work;
  std::exception_ptr thrown;
  pthread_t handle;

  // The thread keeps the state alive by itself, so that it may outlive a detached `Thread`.
  static void* run(void* argument) {
    const std::unique_ptr<std::shared_ptr<State>> owner(static_cast<std::shared_ptr<State>*>(argument));
    State& state = **owner;
    pthread_setname_np(pthread_self(), state.name.c_str());
    try {
      state.work();
    } catch (...) {
      state.thrown = std::current_exception();
    }
    return nullptr;
  }
};

Result<Thread> Thread::start(std::string name, std::size_t stack_size, std::function<void()> work) {
  auto state = std::make_shared<State>(State{.name = std::move(name), .work = std::move(work)});
  auto owner = std::make_unique<std::shared_ptr<State>>(state);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  if (error == 0) error = pthread_create(&state->handle, &attributes, State::run, owner.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return fail(posix::describe(error));
  static_cast<void>(owner.release());
  return Thread(std::move(state));
}

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;

Thread::~Thread() {
  if (state_) pthread_join(state_->handle, nullptr);
}

void Thread::join() {
  const std::shared_ptr<State> state = std::move(state_);
  pthread_join(state->handle, nullptr);
  if (state->thrown) std::rethrow_exception(state->thrown);
}

void Thread::detach() {
  const std::shared_ptr<State> state = std::move(state_);
  if (state) pthread_detach(state->handle);
}

std::size_t processor_count() {
  cpu_set_t allowed;
  const bool known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
  return std::max<long>(known ? CPU_COUNT(&allowed) : sysconf(_SC_NPROCESSORS_ONLN), 1);
}

}  // namespace base::os
