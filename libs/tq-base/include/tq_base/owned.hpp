#pragma once

#include <memory>
#include <utility>

namespace tq_base {

template <auto release>
struct Releaser {
  void operator()(auto* handle) const { release(handle); }
};

/// Owns a C library's handle: `Owned<sqlite3_stmt, sqlite3_finalize>`.
template <class T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

/// Runs an action on every way out of a scope.
template <class Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) action_();
  }

  void dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

}  // namespace tq_base
