// A first-in, first-out queue between threads, with receive deadlines. It is closed once its last sender has gone
// and everything sent was taken, so a receiver can tell a time-out from an end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvex_server::server {

using Clock = std::chrono::steady_clock;

enum class Received { Message, TimedOut, Closed };

template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<T> items;
    int senders = 0;
    int receivers = 0;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
      const std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
    Sender(const Sender& other) : Sender(other.shared_) {}
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    ~Sender() { drop(); }

    // False when no receiver is left.
    bool send(T item) const {
      const std::lock_guard lock(shared_->mutex);
      if (shared_->receivers == 0) return false;
      shared_->items.push_back(std::move(item));
      shared_->arrived.notify_one();
      return true;
    }
    void drop() {
      if (!shared_) return;
      {
        const std::lock_guard lock(shared_->mutex);
        --shared_->senders;
      }
      shared_->arrived.notify_all();
      shared_.reset();
    }

   private:
    std::shared_ptr<Shared> shared_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {
      const std::lock_guard lock(shared_->mutex);
      ++shared_->receivers;
    }
    Receiver(const Receiver& other) : Receiver(other.shared_) {}
    Receiver(Receiver&& other) noexcept = default;
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver() {
      if (!shared_) return;
      const std::lock_guard lock(shared_->mutex);
      --shared_->receivers;
    }

    std::optional<T> receive() {
      T item;
      return receive_until(std::nullopt, item) == Received::Message ? std::optional<T>(std::move(item)) : std::nullopt;
    }
    std::optional<T> try_receive() {
      const std::lock_guard lock(shared_->mutex);
      if (shared_->items.empty()) return std::nullopt;
      T item = std::move(shared_->items.front());
      shared_->items.pop_front();
      return item;
    }
    // Without a deadline it waits as long as a sender may still send.
    Received receive_until(std::optional<Clock::time_point> deadline, T& item) {
      std::unique_lock lock(shared_->mutex);
      const auto ready = [&] { return !shared_->items.empty() || shared_->senders == 0; };
      if (deadline) {
        if (!shared_->arrived.wait_until(lock, *deadline, ready)) return Received::TimedOut;
      } else {
        shared_->arrived.wait(lock, ready);
      }
      if (shared_->items.empty()) return Received::Closed;
      item = std::move(shared_->items.front());
      shared_->items.pop_front();
      return Received::Message;
    }

   private:
    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> make() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

}  // namespace tarvex_server::server
