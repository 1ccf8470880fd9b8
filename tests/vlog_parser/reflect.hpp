// The names and fields of plain structs, as the compiler knows them. What the tests say about every node
// therefore holds for a new kind or a new field too, without a line being added for it.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/ascii.hpp"

namespace reflect {
namespace detail {

template <class T>
constexpr auto fields_of(const T& node) {
  if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n, o] = node;
    return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m, n] = node;
    return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m, n);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l, m] = node;
    return std::tie(a, b, c, d, e, f, g, h, i, j, k, l, m);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k, l] = node;
    return std::tie(a, b, c, d, e, f, g, h, i, j, k, l);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i, j, k] = node;
    return std::tie(a, b, c, d, e, f, g, h, i, j, k);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i, j] = node;
    return std::tie(a, b, c, d, e, f, g, h, i, j);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h, i] = node;
    return std::tie(a, b, c, d, e, f, g, h, i);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g, h] = node;
    return std::tie(a, b, c, d, e, f, g, h);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f, g] = node;
    return std::tie(a, b, c, d, e, f, g);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e, f] = node;
    return std::tie(a, b, c, d, e, f);
  } else if constexpr (requires { T{{}, {}, {}, {}, {}}; }) {
    const auto& [a, b, c, d, e] = node;
    return std::tie(a, b, c, d, e);
  } else if constexpr (requires { T{{}, {}, {}, {}}; }) {
    const auto& [a, b, c, d] = node;
    return std::tie(a, b, c, d);
  } else if constexpr (requires { T{{}, {}, {}}; }) {
    const auto& [a, b, c] = node;
    return std::tie(a, b, c);
  } else if constexpr (requires { T{{}, {}}; }) {
    const auto& [a, b] = node;
    return std::tie(a, b);
  } else if constexpr (requires { T{{}}; }) {
    const auto& [a] = node;
    return std::tie(a);
  } else {
    return std::tie();
  }
}

// Both compilers end a signature with the template's argument: "... [T = ns::Node]".
constexpr std::string_view last_word(std::string_view signature) {
  while (!base::is_word_char(signature.back())) signature.remove_suffix(1);
  std::size_t start = signature.size();
  while (base::is_word_char(signature[start - 1])) --start;
  return signature.substr(start);
}

template <class T>
constexpr const char* type_signature() {
  return __PRETTY_FUNCTION__;
}

template <auto Value>
constexpr const char* value_signature() {
  return __PRETTY_FUNCTION__;
}

template <class T>
inline constexpr T Sample{};

}  // namespace detail

template <class T>
std::string_view type_name() {
  return detail::last_word(detail::type_signature<T>());
}

template <class Enum, int Candidate = 0>
std::string_view enumerator_name(Enum value) {
  if constexpr (Candidate < 8) {
    if (static_cast<int>(value) != Candidate) return enumerator_name<Enum, Candidate + 1>(value);
  }
  return detail::last_word(detail::value_signature<static_cast<Enum>(Candidate)>());
}

// Calls `visit(name, field)` for each field in order.
template <class T, class Visit>
void for_each_field(const T& node, const Visit& visit) {
  const auto fields = detail::fields_of(node);
  [&]<std::size_t... Index>(std::index_sequence<Index...>) {
    (visit(detail::last_word(detail::value_signature<&std::get<Index>(detail::fields_of(detail::Sample<T>))>()),
           std::get<Index>(fields)),
     ...);
  }(std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
}

}  // namespace reflect
