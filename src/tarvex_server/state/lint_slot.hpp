// The place where a document keeps its lint result, so that a run through a shared reference can fill it.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "base/function_ref.hpp"

namespace tarvex_server::features {
struct LintSnapshot;  // what the lint features keep of one run
}  // namespace tarvex_server::features

namespace tarvex_server::state {

// Only the server thread takes its lock; it exists because the slot is filled through a shared reference.
class LintSlot {
 public:
  using Held = std::shared_ptr<const features::LintSnapshot>;

  LintSlot() = default;
  // A moved document keeps its result; the lock is its own.
  LintSlot(LintSlot&& other) noexcept : held_(other.take()) {}
  LintSlot& operator=(LintSlot&& other) noexcept {
    Held taken = other.take();
    const std::lock_guard lock(mutex_);
    held_ = std::move(taken);
    return *this;
  }

  // The result held, or else the one `fill` makes, which is kept.
  Held read_or(base::FunctionRef<Held()> fill) const {
    const std::lock_guard lock(mutex_);
    if (!held_) held_ = fill();
    return held_;
  }
  Held get() const {
    const std::lock_guard lock(mutex_);
    return held_;
  }
  void clear() const { take(); }

 private:
  Held take() const {
    const std::lock_guard lock(mutex_);
    return std::exchange(held_, nullptr);
  }

  mutable std::mutex mutex_;
  mutable Held held_;
};

}  // namespace tarvex_server::state
