// A few threads beside the one that owns them, for work that is a function of its inputs alone: the owner hands
// work over and takes each result back when and in the order it wants it, so what it makes of the results is what
// one thread would make.
//
// The owner's thread counts as one of the pool's: a task that no worker has begun when its result is asked for runs
// right there, and while a worker makes the result asked for, the owner makes what is queued next. A pool of one
// thread therefore runs everything on the owner's thread, in the order the results are asked for.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/function_ref.hpp"
#include "base/os/thread.hpp"

namespace base {

class Pool {
  class Job;
  // The work not begun, in the order handed over. It outlives the pool for the tasks that still hold it.
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> jobs;
    bool stopping = false;

    // The first job queued, none when there is none or the pool has stopped.
    std::shared_ptr<Job> pop();
  };

  // One piece of work: begun by whoever claims it first, a worker or the owner.
  class Job {
   public:
    virtual ~Job() = default;
    // Runs the work unless somebody has claimed it; false when somebody has.
    bool run_if_unclaimed();
    // Runs it here unless somebody has claimed it, then waits until it has ended, making what `queue` holds
    // meanwhile.
    void finish(Queue& queue);
    // Nobody wants the result any more: it is not begun, or waited for when it has been.
    void drop();

   protected:
    virtual void run() = 0;
    std::exception_ptr thrown_;

   private:
    enum class State : unsigned char { Queued, Running, Done, Dropped };
    bool claim();
    void done();
    bool ended();

    std::mutex mutex_;
    std::condition_variable ended_;
    State state_ = State::Queued;
  };

  template <class T>
  class Typed final : public Job {
   public:
    explicit Typed(std::function<T()> work) : work_(std::move(work)) {}
    std::optional<T> value;

    void finish(Queue& queue) {
      Job::finish(queue);
      if (thrown_) std::rethrow_exception(thrown_);
    }

   private:
    void run() override {
      value.emplace(work_());
      work_ = nullptr;  // what the work held goes with it
    }
    std::function<T()> work_;
  };

 public:
  // `threads` counts the owner's; 0 is one per processor. Workers that cannot be started leave the pool smaller.
  explicit Pool(std::size_t threads = 0);
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  // Waits for the work under way; work not begun stays with its tasks, which then run it when asked.
  ~Pool();

  // The owner's thread and the workers.
  std::size_t threads() const { return workers_.size() + 1; }

  // A result that the pool is making. Only the thread that asked for it takes it.
  template <class T>
  class Task {
   public:
    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept {
      if (this != &other) {
        cancel();
        job_ = std::move(other.job_);
        queue_ = std::move(other.queue_);
      }
      return *this;
    }
    // A result nobody will take is not made; one that a worker has begun is waited for.
    ~Task() { cancel(); }

    bool valid() const { return job_ != nullptr; }
    // Waits for the result, making it here if no worker has begun; throws what the work threw.
    T take() {
      const std::shared_ptr<Typed<T>> job = std::move(job_);
      job->finish(*queue_);
      return std::move(*job->value);
    }

   private:
    friend class Pool;
    Task(std::shared_ptr<Typed<T>> job, std::shared_ptr<Queue> queue)
        : job_(std::move(job)), queue_(std::move(queue)) {}
    void cancel() {
      if (job_) job_->drop();
    }

    std::shared_ptr<Typed<T>> job_;
    std::shared_ptr<Queue> queue_;
  };

  // Hands `work` to the workers. It must own or outlive all it reads, since it may run after the caller returned.
  template <class Work>
  auto submit(Work work) -> Task<decltype(work())> {
    using T = decltype(work());
    auto job = std::make_shared<Typed<T>>(std::function<T()>(std::move(work)));
    if (!workers_.empty()) queue(job);
    return Task<T>(std::move(job), queue_);
  }

  // Hands all of `works` to the workers at once, as `submit` hands one: the queue is locked once and the workers are
  // woken together, which costs a caller that hands over many small pieces far less than one hand-over each. The
  // tasks are in the order of `works`, which is the order the workers begin them in.
  template <class Work>
  auto submit_all(std::vector<Work> works) -> std::vector<Task<decltype(works.front()())>> {
    using T = decltype(works.front()());
    std::vector<Task<T>> tasks;
    tasks.reserve(works.size());
    std::vector<std::shared_ptr<Job>> jobs;
    jobs.reserve(works.size());
    for (Work& work : works) {
      auto job = std::make_shared<Typed<T>>(std::function<T()>(std::move(work)));
      jobs.push_back(job);
      tasks.push_back(Task<T>(std::move(job), queue_));
    }
    if (!workers_.empty()) queue_all(jobs);
    return tasks;
  }

  // Runs work(0) to work(count - 1), each once, on the workers and on this thread, and returns when all have ended.
  // When some threw, the one of the lowest number is thrown again. Work the pool runs may call it as well: its thread
  // then stands in for the owner's.
  void for_each(std::size_t count, FunctionRef<void(std::size_t)> work);

 private:
  void queue(std::shared_ptr<Job> job);
  void queue_all(std::vector<std::shared_ptr<Job>>& jobs);
  void serve();

  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
  std::vector<os::Thread> workers_;
};

// Runs work(0) to work(count - 1) on `pool` as `Pool::for_each` does, or one after another on this thread when
// there is no pool.
void for_each(Pool* pool, std::size_t count, FunctionRef<void(std::size_t)> work);

}  // namespace base
