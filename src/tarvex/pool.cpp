#include "tarvex/pool.hpp"

#include <algorithm>
#include <numeric>

#include "base/os/files.hpp"
#include "base/os/thread.hpp"

namespace tarvex {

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

Pool Pool::start(std::span<Job> jobs, std::uint64_t threads) {
  constexpr std::size_t MaxWorkers = 256;
  const auto count = std::min<std::size_t>({threads ? threads : base::os::processor_count(), jobs.size(), MaxWorkers});
  Pool pool(jobs.size());
  // A system that lets fewer threads start, out of memory or over its limit of tasks, gets a smaller pool.
  if (count > 1) pool.workers_ = std::make_unique<base::Pool>(count);
  pool.order_largest_first(jobs);
  return pool;
}

base::Result<Batch> gather_batch(const Options& options, Console& console) {
  auto waits = std::make_unique<tarvex_core::Waits>();
  std::vector<Job> jobs = TRY(gather(options, console, *waits));
  Pool pool = Pool::start(jobs, options.threads);
  return Batch{.jobs = std::move(jobs), .pool = std::move(pool), .waits = std::move(waits)};
}

void Pool::for_each(base::FunctionRef<void(std::size_t)> work) const {
  for_each_part(largest_first_.size(), [&](std::size_t rank) { work(largest_first_[rank]); });
}

void Pool::for_each_part(std::size_t parts, base::FunctionRef<void(std::size_t)> work) const {
  base::for_each(workers_.get(), parts, work);
}

}  // namespace tarvex
