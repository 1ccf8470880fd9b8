#include "base/pool.hpp"

#include <algorithm>
#include <atomic>
#include <new>

#include "base/os/process.hpp"

namespace base {
namespace {

// What a worker's heap is grown by before its first work: a table that it reads from an index image is of this size.
constexpr std::size_t PoolThreadHeap = std::size_t{16} << 20;

// Under a limit on address space, the workers whose stacks would take more than half of what is left are not started:
// room the stacks took would be missing for the work itself, which then fails for want of memory.
std::size_t workers_with_room(std::size_t wanted) {
  const std::optional<std::size_t> left = os::address_space_left();
  if (!left) return wanted;
  return std::min(wanted, *left / 2 / os::LargeStackSize);
}

}  // namespace

Pool::Pool(std::size_t threads) {
  const std::size_t wanted = workers_with_room((threads == 0 ? os::processor_count() : threads) - 1) + 1;
  try {
    // Room for every worker first: one started and then not kept would be joined while it waits for work.
    workers_.reserve(wanted - 1);
    for (std::size_t worker = 1; worker < wanted; ++worker) {
      Result<os::Thread> started = os::Thread::start("tarvex-pool", os::LargeStackSize, [this] {
        // Each worker builds tables of megabytes when an index is read from its image.
        os::grow_thread_heap(PoolThreadHeap);
        serve();
      });
      if (!started) break;
      workers_.push_back(*std::move(started));
    }
  } catch (const std::bad_alloc&) {
    // Out of memory, the pool keeps the workers it started.
  }
}

Pool::~Pool() {
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->wake.notify_all();
  workers_.clear();
}

void Pool::queue(std::shared_ptr<Job> job) {
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->jobs.push_back(std::move(job));
  }
  queue_->wake.notify_one();
}

void Pool::queue_all(std::vector<std::shared_ptr<Job>>& jobs) {
  if (jobs.empty()) return;
  {
    const std::lock_guard lock(queue_->mutex);
    for (std::shared_ptr<Job>& job : jobs) queue_->jobs.push_back(std::move(job));
  }
  // One wake-up for every worker when there is work for each; fewer jobs wake only as many workers.
  if (jobs.size() >= workers_.size()) {
    queue_->wake.notify_all();
  } else {
    for (std::size_t woken = 0; woken < jobs.size(); ++woken) queue_->wake.notify_one();
  }
}

void Pool::serve() {
  Queue& queue = *queue_;
  while (true) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(queue.mutex);
      queue.wake.wait(lock, [&] { return queue.stopping || !queue.jobs.empty(); });
      if (queue.stopping) return;
      job = std::move(queue.jobs.front());
      queue.jobs.pop_front();
    }
    job->run_if_unclaimed();
  }
}

std::shared_ptr<Pool::Job> Pool::Queue::pop() {
  const std::lock_guard lock(mutex);
  if (stopping || jobs.empty()) return nullptr;
  std::shared_ptr<Job> job = std::move(jobs.front());
  jobs.pop_front();
  return job;
}

void Pool::for_each(std::size_t count, FunctionRef<void(std::size_t)> work) {
  std::atomic<std::size_t> next = 0;
  std::mutex failed;
  std::optional<std::pair<std::size_t, std::exception_ptr>> first_thrown;
  // Each thread draws the next number from one counter until none is left.
  const auto drain = [&] {
    for (std::size_t part = 0; (part = next++) < count;) {
      try {
        work(part);
      } catch (...) {
        const std::lock_guard lock(failed);
        if (!first_thrown || part < first_thrown->first) first_thrown.emplace(part, std::current_exception());
      }
    }
    return true;
  };
  std::vector<Task<bool>> helpers;
  const std::size_t helping = std::min(workers_.size(), count == 0 ? 0 : count - 1);
  try {
    helpers.reserve(helping);
    for (std::size_t helper = 0; helper < helping; ++helper) helpers.push_back(submit(drain));
  } catch (const std::bad_alloc&) {
    // Out of memory, the work is left to fewer threads; the helpers begun already read this frame, and are waited
    // for below as the others would be.
  }
  drain();
  for (Task<bool>& helper : helpers) helper.take();
  if (first_thrown) std::rethrow_exception(first_thrown->second);
}

void for_each(Pool* pool, std::size_t count, FunctionRef<void(std::size_t)> work) {
  if (pool) return pool->for_each(count, work);
  for (std::size_t part = 0; part < count; ++part) work(part);
}

bool Pool::Job::claim() {
  const std::lock_guard lock(mutex_);
  if (state_ != State::Queued) return false;
  state_ = State::Running;
  return true;
}

void Pool::Job::done() {
  {
    const std::lock_guard lock(mutex_);
    state_ = State::Done;
  }
  ended_.notify_all();
}

bool Pool::Job::run_if_unclaimed() {
  if (!claim()) return false;
  try {
    run();
  } catch (...) {
    thrown_ = std::current_exception();
  }
  done();
  return true;
}

bool Pool::Job::ended() {
  const std::lock_guard lock(mutex_);
  return state_ == State::Done;
}

void Pool::Job::finish(Queue& queue) {
  if (run_if_unclaimed()) return;
  // Somebody else makes it: this thread makes the work queued next meanwhile, one job at a time, instead of
  // waiting idle.
  while (!ended()) {
    const std::shared_ptr<Job> other = queue.pop();
    if (!other) break;
    other->run_if_unclaimed();
  }
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return state_ == State::Done; });
}

void Pool::Job::drop() {
  std::unique_lock lock(mutex_);
  if (state_ == State::Queued) {
    state_ = State::Dropped;
    return;
  }
  // Work begun may read the frame of the one who asked for it, which a failure may be unwinding: it ends first.
  ended_.wait(lock, [&] { return state_ != State::Running; });
}

}  // namespace base
