#pragma once

namespace base {

// One visitor made of several lambdas: `node.visit(Overloaded{[](const A&) {...}, [](const B&) {...}})`.
template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};

}  // namespace base
