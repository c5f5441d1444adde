#pragma once

namespace tq_base {

/// One lambda for each alternative of a variant: `std::visit(Overloaded{…}, value)`.
template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};

}  // namespace tq_base
