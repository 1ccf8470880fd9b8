// Bad input is a value, which TRY passes up. A broken invariant throws.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace base {

template <class T, class E = std::string>
using Result = std::expected<T, E>;

// `return fail(error);`
template <class E>
std::unexpected<std::decay_t<E>> fail(E&& error) {
  return std::unexpected<std::decay_t<E>>(std::forward<E>(error));
}

[[noreturn]] void throw_broken_invariant(const char* what);

// Throws std::logic_error, which the programs catch once per file.
inline void ensure(bool holds, const char* what) {
  if (!holds) [[unlikely]] {
    throw_broken_invariant(what);
  }
}

namespace detail {

template <class T, class E>
T take_value(Result<T, E>& result) {
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace detail
}  // namespace base

// The value of a Result; on a failure the enclosing function returns the error instead.
// GCC does not destroy the members of a half-built aggregate on that return, so keep TRY out of
// braced initialisers whose earlier members own memory.
#define TRY(...)                                      \
  ({                                                  \
    auto tried_ = (__VA_ARGS__);                      \
    if (!tried_) [[unlikely]]                         \
      return ::base::fail(std::move(tried_).error()); \
    ::base::detail::take_value(tried_);               \
  })
