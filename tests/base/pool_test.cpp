#include "base/pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/pool_sort.hpp"
#include "tests/support/failing_allocation.hpp"

namespace base {
namespace {

// Holds a worker until the test lets it go, so that what is queued behind it is known not to have begun.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
  }
  void await_entry() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Whether it opened within a time that only a fault can exceed, so that the fault fails the test instead of
  // holding it up.
  bool wait_a_while() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

TEST(Pool, ForEachRunsEveryPartOnceOnAnySize) {
  for (const std::size_t threads : {1, 2, 5}) {
    Pool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    std::vector<std::atomic<int>> runs(1000);
    pool.for_each(runs.size(), [&](std::size_t part) { ++runs[part]; });
    for (std::size_t part = 0; part < runs.size(); ++part) ASSERT_EQ(runs[part], 1) << threads << " " << part;
    pool.for_each(0, [](std::size_t) { FAIL(); });
  }
}

// A helper that cannot be handed over for want of memory leaves the work to the threads that have begun, which
// `for_each` waits for: they read its frame.
TEST(Pool, ForEachRunsEveryPartOnceWhenAHelperCannotBeHandedOver) {
  Pool pool(5);
  for (std::size_t count = 1; count < 100; ++count) {
    std::vector<std::atomic<int>> runs(1000);
    bool failed = false;
    {
      const support::FailingAllocation failing(count);
      EXPECT_NO_THROW(pool.for_each(runs.size(), [&](std::size_t part) { ++runs[part]; })) << count;
      failed = failing.failed();
    }
    for (std::size_t part = 0; part < runs.size(); ++part) ASSERT_EQ(runs[part], 1) << count << " " << part;
    if (!failed) break;
  }
}

TEST(Pool, WorkThePoolRunsMayRunForEachBesideTheOwnersOwn) {
  for (const std::size_t threads : {1, 2, 5}) {
    Pool pool(threads);
    std::vector<std::atomic<int>> inner(500), outer(500);
    Pool::Task<bool> task = pool.submit([&] {
      pool.for_each(inner.size(), [&](std::size_t part) { ++inner[part]; });
      return true;
    });
    pool.for_each(outer.size(), [&](std::size_t part) { ++outer[part]; });
    EXPECT_TRUE(task.take());
    for (std::size_t part = 0; part < inner.size(); ++part) {
      ASSERT_EQ(inner[part], 1) << threads << " " << part;
      ASSERT_EQ(outer[part], 1) << threads << " " << part;
    }
  }
}

TEST(Pool, OneThreadRunsAllOnTheOwnerInTheOrderAsked) {
  Pool pool(1);
  const std::thread::id owner = std::this_thread::get_id();
  std::vector<int> order;
  Pool::Task<int> first = pool.submit([&] { return order.push_back(1), 10; });
  Pool::Task<int> second = pool.submit([&] { return order.push_back(2), 20; });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(second.take(), 20);
  EXPECT_EQ(first.take(), 10);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  pool.for_each(3, [&](std::size_t part) {
    EXPECT_EQ(std::this_thread::get_id(), owner);
    order.push_back(static_cast<int>(part));
  });
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0, 1, 2}));
}

TEST(Pool, WhatWorkThrowsComesBackWhereTheResultIsTaken) {
  for (const std::size_t threads : {1, 3}) {
    Pool pool(threads);
    Pool::Task<std::string> task = pool.submit([]() -> std::string { throw std::runtime_error("broken file"); });
    EXPECT_THROW(
        {
          try {
            task.take();
          } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "broken file");
            throw;
          }
        },
        std::runtime_error);
    // Of several parts that throw, the lowest is told, and every other part still ran.
    std::atomic<int> ran = 0;
    try {
      pool.for_each(50, [&](std::size_t part) {
        ++ran;
        if (part % 7 == 3) throw std::runtime_error(std::to_string(part));
      });
      ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "3");
    }
    EXPECT_EQ(ran, 50);
  }
}

TEST(Pool, ATaskNobodyTakesIsNotRunAndOneLeftQueuedRunsWhenTaken) {
  std::atomic<int> dropped_runs = 0;
  Gate gate;
  Pool::Task<int> left;
  {
    Pool pool(2);  // one worker
    Pool::Task<int> blocker = pool.submit([&] { return gate.wait(), 1; });
    gate.await_entry();
    {
      Pool::Task<int> dropped = pool.submit([&] { return ++dropped_runs; });
    }
    left = pool.submit([] { return 7; });
    gate.open();
    EXPECT_EQ(blocker.take(), 1);
  }
  // The pool is gone; what it had not begun is made by whoever takes it.
  EXPECT_EQ(left.take(), 7);
  EXPECT_EQ(dropped_runs, 0);
}

// Work may read its caller's frame, which goes when the task does, as a failure unwinds it.
TEST(Pool, ATaskDroppedWhileAWorkerMakesItWaitsForTheWork) {
  Pool pool(2);  // one worker
  Gate gate;
  std::atomic<bool> dropping = false;
  std::atomic<bool> ended = false;
  std::jthread opener;
  {
    Pool::Task<int> begun = pool.submit([&] { return gate.wait(), ended = true, 1; });
    gate.await_entry();
    // The work may end only once the task is being dropped; a drop that did not wait for it would return first.
    opener = std::jthread([&] {
      while (!dropping) std::this_thread::yield();
      gate.open();
    });
    dropping = true;
  }
  EXPECT_TRUE(ended);
}

// Once the first worker has started, the pool cannot fail to keep it; a worker not kept would be joined while it
// waits for work, and the failure would never come back.
TEST(Pool, APoolThatRunsOutOfMemoryAsItStartsEndsWithItsWorkers) {
  for (std::size_t count = 1; count < 64; ++count) {
    bool ran_out = false;
    try {
      const support::FailingAllocation failing(count);
      const Pool pool(4);
      ran_out = failing.failed();
    } catch (const std::bad_alloc&) {
      ran_out = true;
    }
    if (!ran_out) return;
  }
  ADD_FAILURE() << "every allocation ran out";
}

TEST(Pool, TheOwnerMakesWhatIsQueuedWhileAWorkerMakesWhatItAwaits) {
  Pool pool(2);  // one worker
  Gate gate;
  Pool::Task<bool> held = pool.submit([&] { return gate.wait_a_while(); });
  gate.await_entry();
  // Only the owner is free to make this, and the worker's task ends only when it has.
  Pool::Task<std::thread::id> queued = pool.submit([&] { return gate.open(), std::this_thread::get_id(); });
  EXPECT_TRUE(held.take());
  EXPECT_EQ(queued.take(), std::this_thread::get_id());
}

TEST(Pool, WorkersRunBesideTheOwner) {
  Pool pool(3);
  Gate gate;
  // Two tasks that only end together can only both end when two threads besides the owner run them.
  std::atomic<int> arrived = 0;
  const auto meet = [&] {
    if (++arrived == 2) gate.open();
    gate.wait();
    return std::this_thread::get_id();
  };
  Pool::Task<std::thread::id> a = pool.submit(meet);
  Pool::Task<std::thread::id> b = pool.submit(meet);
  // Taken before the workers began them, they would run here.
  while (arrived < 2) std::this_thread::yield();
  const std::thread::id first = a.take(), second = b.take();
  EXPECT_NE(first, second);
  EXPECT_NE(first, std::this_thread::get_id());
}

// Work handed over together is woken for together: three tasks that only end together need all three workers, and
// each task gives its own work's result.
TEST(Pool, WorkHandedOverTogetherWakesAWorkerForEachAndKeepsItsOrder) {
  for (const std::size_t handed : {1u, 3u}) {
    SCOPED_TRACE(handed);
    Pool pool(4);
    // Workers that have not gone to sleep yet would find the work without being woken.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Gate gate;
    std::atomic<std::size_t> arrived = 0;
    std::vector<std::function<std::pair<std::size_t, std::thread::id>()>> works;
    for (std::size_t at = 0; at < handed; ++at) {
      works.push_back([&, at] {
        if (++arrived == handed) gate.open();
        return std::pair(gate.wait_a_while() ? at : handed, std::this_thread::get_id());
      });
    }
    std::vector<Pool::Task<std::pair<std::size_t, std::thread::id>>> tasks = pool.submit_all(std::move(works));
    ASSERT_EQ(tasks.size(), handed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived < handed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(arrived, handed) << "workers left asleep";
    for (std::size_t at = 0; at < handed; ++at) {
      const auto [result, thread] = tasks[at].take();
      EXPECT_EQ(result, at);
      EXPECT_NE(thread, std::this_thread::get_id());
    }
  }
  Pool alone(1);
  std::vector<std::function<int()>> none;
  EXPECT_TRUE(alone.submit_all(std::move(none)).empty());
  std::vector<std::function<int()>> two{[] { return 1; }, [] { return 2; }};
  std::vector<Pool::Task<int>> owned = alone.submit_all(std::move(two));
  EXPECT_EQ(owned[1].take(), 2);
  EXPECT_EQ(owned[0].take(), 1);
}

// Many items share a key, so a share merged out of turn or a merge that lets the later run win a tie shows.
TEST(Pool, SortsSideBySideAsOneThreadSortsStably) {
  struct Item {
    int key = 0;
    std::size_t was = 0;
    bool operator==(const Item&) const = default;
  };
  const auto by_key = [](const Item& a, const Item& b) { return a.key < b.key; };
  std::mt19937 random(7);
  for (const std::size_t size : {0u, 1u, 4095u, 4096u, 10'000u, 50'001u}) {
    std::vector<Item> items(size);
    for (std::size_t at = 0; at < size; ++at) items[at] = {std::uniform_int_distribution(0, 49)(random), at};
    std::vector<Item> expected = items;
    std::ranges::stable_sort(expected, by_key);
    for (const std::size_t threads : {0u, 1u, 2u, 3u, 8u}) {
      std::optional<Pool> pool;
      if (threads > 0) pool.emplace(threads);
      std::vector<Item> sorted = items;
      stable_sort(pool ? &*pool : nullptr, sorted, by_key);
      EXPECT_TRUE(sorted == expected) << size << " items on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace base
