#pragma once

#include <expected>
#include <utility>

namespace tq_base {

/// A value, or the reason why there is none.
template <class T, class E>
using Result = std::expected<T, E>;

}  // namespace tq_base

#define TQ_JOIN_TOKENS(a, b) a##b
#define TQ_JOIN(a, b) TQ_JOIN_TOKENS(a, b)
#define TQ_TRY_AS(result, target, ...)                            \
  auto result = (__VA_ARGS__);                                    \
  if (!result) return std::unexpected(std::move(result).error()); \
  target = std::move(*result)

/// `TQ_TRY(auto day, load_day(db));` takes the value, or returns the error to the caller. It is several statements.
#define TQ_TRY(target, ...) TQ_TRY_AS(TQ_JOIN(tq_result_, __COUNTER__), target, __VA_ARGS__)

/// `TQ_CHECK(store_day(db, day));` returns the error to the caller, if there is one.
#define TQ_CHECK(...)                                                                                        \
  do {                                                                                                       \
    if (auto tq_checked = (__VA_ARGS__); !tq_checked) return std::unexpected(std::move(tq_checked).error()); \
  } while (false)
