// A multi-producer channel between threads, with receive deadlines on the monotonic clock.
//
// Messages arrive in the order in which they were sent. A channel is closed for its receivers once every sender is
// gone and everything sent has been taken; a send fails, handing the value back, once every receiver is gone.
// Both ends can be copied: two receivers on one channel take turns, each message going to one of them.
//
// An unbounded channel never makes a sender wait. A rendezvous channel holds nothing of its own: a send returns
// only when a receiver has taken the value, so the sender's pace follows the receiver's; a post never waits.
//
// A value posted soon is held back from the receivers until a given time has passed, or until a value sent or posted
// otherwise after it comes, or the last sender leaves; only the first of a run of such values wakes a receiver, so
// that a burst of them costs the sender one wake-up, not one a value.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/result.hpp"

namespace tarvex_server::protocol {

using Clock = std::chrono::steady_clock;

enum class TryRecvError { Empty, Closed };
enum class RecvTimeoutError { Timeout, Closed };

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(bool rendezvous) : rendezvous(rendezvous) {}

  const bool rendezvous;
  std::mutex mutex;
  std::condition_variable arrived;                // a value came, or the last sender left
  std::condition_variable taken;                  // a value was taken, or the last receiver left
  std::deque<std::pair<std::uint64_t, T>> queue;  // each value with its number in sending order
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::uint64_t released = 0;                        // the values numbered below it may be taken
  Clock::time_point due = Clock::time_point::max();  // when the first value held back since the last release is due
  std::size_t senders = 1;
  std::size_t receivers = 1;

  bool closed() const { return senders == 0 && queue.empty(); }

  // A value that does not wait for the time ahead releases every value before it.
  std::uint64_t enqueue(T value) {
    const std::uint64_t number = sent++;
    queue.emplace_back(number, std::move(value));
    released = sent;
    due = Clock::time_point::max();
    return number;
  }

  // Whether the front value may be taken: once the first value held back is due, or no sender is left to release
  // them, everything queued is.
  bool ready() {
    if (queue.empty()) return false;
    if (queue.front().first < released) return true;
    if (senders != 0 && Clock::now() < due) return false;
    released = sent;
    due = Clock::time_point::max();
    return true;
  }

  void wait(std::unique_lock<std::mutex>& lock) {
    if (due == Clock::time_point::max()) {
      arrived.wait(lock);
    } else {
      arrived.wait_until(lock, due);
    }
  }

  T pop(std::unique_lock<std::mutex>& lock) {
    T value = std::move(queue.front().second);
    queue.pop_front();
    ++received;
    lock.unlock();
    if (rendezvous) taken.notify_all();
    return value;
  }
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) add(1);
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    if (--state_->senders == 0) {
      lock.unlock();
      state_->arrived.notify_all();
    }
  }

  // Fails, handing the value back, when no receiver is left (or, on a rendezvous channel, when the last one leaves
  // before taking it).
  base::Result<void, T> send(T value) {
    std::unique_lock lock(state_->mutex);
    if (state_->receivers == 0) return base::fail(std::move(value));
    const std::uint64_t number = state_->enqueue(std::move(value));
    const bool rendezvous = state_->rendezvous;
    lock.unlock();
    state_->arrived.notify_one();
    if (!rendezvous) return {};

    lock.lock();
    state_->taken.wait(lock, [&] { return state_->received > number || state_->receivers == 0; });
    if (state_->received > number) return {};
    // Values are taken in order, so ours is still queued.
    for (auto entry = state_->queue.begin(); entry != state_->queue.end(); ++entry) {
      if (entry->first != number) continue;
      T back = std::move(entry->second);
      state_->queue.erase(entry);
      return base::fail(std::move(back));
    }
    base::ensure(false, "a value sent to a rendezvous channel was lost");
    return {};
  }

  // Sends without waiting for a receiver to take the value, even on a rendezvous channel. It keeps its place in the
  // order, so the next send that waits waits for it too: for the many small values of a burst, which would otherwise
  // be handed over one at a time. Fails, handing the value back, when no receiver is left.
  base::Result<void, T> post(T value) {
    std::unique_lock lock(state_->mutex);
    if (state_->receivers == 0) return base::fail(std::move(value));
    state_->enqueue(std::move(value));
    lock.unlock();
    state_->arrived.notify_one();
    return {};
  }

  // Posts a value that may wait up to `within` before a receiver can take it (see the top of this file): for a burst
  // of small values that nobody waits for, such as progress, which then reach the receiver together. It keeps its
  // place in the order. Fails, handing the value back, when no receiver is left.
  base::Result<void, T> post_soon(T value, Clock::duration within) {
    const Clock::time_point deadline = Clock::now() + within;
    std::unique_lock lock(state_->mutex);
    if (state_->receivers == 0) return base::fail(std::move(value));
    state_->queue.emplace_back(state_->sent++, std::move(value));
    // A receiver already waits until the first held value is due, and so no longer than this one may wait.
    const bool sooner = deadline < state_->due;
    if (sooner) state_->due = deadline;
    lock.unlock();
    if (sooner) state_->arrived.notify_one();
    return {};
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(bool rendezvous);

  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  void add(std::size_t count) {
    std::lock_guard lock(state_->mutex);
    state_->senders += count;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(const Receiver& other) : state_(other.state_) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
  }
  Receiver(Receiver&& other) noexcept = default;
  Receiver& operator=(Receiver other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Receiver() {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    if (--state_->receivers == 0) {
      lock.unlock();
      state_->taken.notify_all();
    }
  }

  // Waits as long as it takes; none once the channel is closed.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    while (!state_->ready()) {
      if (state_->closed()) return std::nullopt;
      state_->wait(lock);
    }
    return state_->pop(lock);
  }

  // Whether a value can be taken now, without taking it.
  bool waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->ready();
  }

  base::Result<T, TryRecvError> try_recv() {
    std::unique_lock lock(state_->mutex);
    if (!state_->ready()) return base::fail(state_->closed() ? TryRecvError::Closed : TryRecvError::Empty);
    return state_->pop(lock);
  }

  // Whether a value sent and not taken yet, held back or not, passes `test`; nothing is taken.
  template <class Test>
  bool any_queued(Test test) const {
    std::lock_guard lock(state_->mutex);
    return std::ranges::any_of(state_->queue, [&](const auto& entry) { return test(entry.second); });
  }

  // A value that is already there is taken even when the deadline has passed; one held back is there once released.
  base::Result<T, RecvTimeoutError> recv_until(Clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    while (!state_->ready()) {
      if (state_->closed()) return base::fail(RecvTimeoutError::Closed);
      if (Clock::now() >= deadline) return base::fail(RecvTimeoutError::Timeout);
      state_->arrived.wait_until(lock, std::min(deadline, state_->due));
    }
    return state_->pop(lock);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(bool rendezvous);

  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(bool rendezvous) {
  auto state = std::make_shared<detail::ChannelState<T>>(rendezvous);
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  return make_channel<T>(false);
}

template <class T>
std::pair<Sender<T>, Receiver<T>> rendezvous_channel() {
  return make_channel<T>(true);
}

}  // namespace tarvex_server::protocol
