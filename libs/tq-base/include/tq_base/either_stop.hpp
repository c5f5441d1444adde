#pragma once

#include <stop_token>

namespace tq_base {

/// A stop token that follows two others. It must outlive the work that holds its token.
class EitherStop {
 public:
  EitherStop(const std::stop_token& first, const std::stop_token& second)
      : first_(first, Relay{source_}), second_(second, Relay{source_}) {}
  EitherStop(const EitherStop&) = delete;
  EitherStop& operator=(const EitherStop&) = delete;

  std::stop_token token() const { return source_.get_token(); }

 private:
  struct Relay {
    std::stop_source& source;
    void operator()() const { source.request_stop(); }
  };

  std::stop_source source_;
  std::stop_callback<Relay> first_, second_;
};

}  // namespace tq_base
