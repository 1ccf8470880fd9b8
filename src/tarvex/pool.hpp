#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/function_ref.hpp"
#include "base/pool.hpp"
#include "base/result.hpp"
#include "tarvex/gather.hpp"
#include "tarvex_core/turn.hpp"

namespace tarvex {

// Works through the jobs of a run in parallel. The calling thread is one of the workers, so for one
// job or one thread no other is started.
class Pool {
 public:
  // `threads` is a wish, and 0 means one per processor; the workers that cannot be started leave the pool
  // smaller, down to the calling thread alone. Fills in the sizes that the jobs lack.
  static Pool start(std::span<Job> jobs, std::uint64_t threads);

  Pool(Pool&&) noexcept;
  ~Pool();

  // Calls `work` with the index of each job, the largest files first, so that none is left to run
  // alone at the end. An exception that leaves `work` is thrown from here.
  void for_each(base::FunctionRef<void(std::size_t job)> work) const;

  // Calls `work` with each number below `parts`, for work that is split otherwise than by file. Every thread draws
  // the next number from one counter, so the numbers begin in order.
  void for_each_part(std::size_t parts, base::FunctionRef<void(std::size_t part)> work) const;

  // What `work` returns for each job, in the order of the jobs.
  template <class Work>
  auto map(const Work& work) const {
    std::vector<decltype(work(0))> results(largest_first_.size());
    for_each([&](std::size_t job) { results[job] = work(job); });
    return results;
  }

 private:
  explicit Pool(std::size_t jobs);

  void order_largest_first(std::span<Job> jobs);

  std::vector<std::size_t> largest_first_;
  std::unique_ptr<base::Pool> workers_;  // null when the calling thread works alone
};

// The jobs of a run and the pool that works through them, both ready before any file is read.
struct Batch {
  std::vector<Job> jobs;
  Pool pool;
  // The run's waits for other programs' writes, from the recoveries of the gathering to its own writes.
  std::unique_ptr<tarvex_core::Waits> waits;
};

base::Result<Batch> gather_batch(const Options& options, Console& console);

}  // namespace tarvex
