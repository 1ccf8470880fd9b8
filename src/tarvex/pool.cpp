#include "tarvex/pool.hpp"

#include <algorithm>
#include <atomic>
#include <numeric>

#include <fmt/core.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "base/contain.hpp"
#include "base/os/files.hpp"
#include "base/os/thread.hpp"

namespace tarvex {

struct Pool::Workers {
  explicit Workers(std::size_t count)
      : limit(tbb::global_control::max_allowed_parallelism, count), arena(static_cast<int>(count)) {
    arena.initialize();
  }

  tbb::global_control stack_size{tbb::global_control::thread_stack_size, base::os::LargeStackSize};
  tbb::global_control limit;
  tbb::task_arena arena;
};

Pool::Pool(std::size_t jobs) : largest_first_(jobs) { std::iota(largest_first_.begin(), largest_first_.end(), 0); }

// A file that cannot be looked at counts as empty: reading it fails soon enough.
void Pool::order_largest_first(std::span<Job> jobs) {
  for_each_part(jobs.size(), [&](std::size_t job) {
    if (!jobs[job].size) jobs[job].size = base::os::metadata(jobs[job].path).value_or(base::os::Metadata{}).size;
  });
  std::ranges::sort(largest_first_, std::greater(), [&](std::size_t job) { return *jobs[job].size; });
}

Pool::Pool(Pool&&) noexcept = default;
Pool::~Pool() = default;

base::Result<Pool> Pool::start(std::span<Job> jobs, std::uint64_t threads) {
  constexpr std::size_t MaxWorkers = 256;
  const auto count = std::min<std::size_t>({threads ? threads : base::os::processor_count(), jobs.size(), MaxWorkers});
  Pool pool(jobs.size());
  if (count > 1) {
    auto workers = base::contain([&] { return std::make_unique<Workers>(count); });
    if (!workers) return base::fail(fmt::format("could not start the worker pool: {}", workers.error()));
    pool.workers_ = std::move(*workers);
  }
  pool.order_largest_first(jobs);
  return pool;
}

base::Result<Batch> gather_batch(const Options& options, Console& console) {
  auto waits = std::make_unique<tarvex_core::Waits>();
  std::vector<Job> jobs = TRY(gather(options, console, *waits));
  Pool pool = TRY(Pool::start(jobs, options.threads));
  return Batch{.jobs = std::move(jobs), .pool = std::move(pool), .waits = std::move(waits)};
}

void Pool::for_each(base::FunctionRef<void(std::size_t)> work) const {
  for_each_part(largest_first_.size(), [&](std::size_t rank) { work(largest_first_[rank]); });
}

void Pool::for_each_part(std::size_t parts, base::FunctionRef<void(std::size_t)> work) const {
  // Stolen halves of a range would not keep the order, so every worker draws from one counter.
  std::atomic<std::size_t> next = 0;
  const auto drain = [&](int /*worker*/) {
    for (std::size_t part = 0; (part = next++) < parts;) work(part);
  };
  if (!workers_) return drain(0);
  workers_->arena.execute([&] { tbb::parallel_for(0, workers_->arena.max_concurrency(), drain); });
}

}  // namespace tarvex
