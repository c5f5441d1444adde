#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <source_location>
#include <stdexcept>
#include <string>

#include "tq_base/json.hpp"
#include "tq_base/result.hpp"

namespace tq_base {
struct Uuid;
class Timestamp;
void PrintTo(const Json& json, std::ostream* out);
void PrintTo(const Uuid& id, std::ostream* out);
void PrintTo(const Timestamp& time, std::ostream* out);
}  // namespace tq_base

namespace tq_test {

/// The text of any of our error types.
template <class Error>
std::string text_of(const Error& error) {
  if constexpr (requires { error.to_string(); }) {
    return error.to_string();
  } else if constexpr (requires { error.message(); }) {
    return std::string(error.message());
  } else if constexpr (requires { error.message; }) {
    return error.message;
  } else if constexpr (std::convertible_to<Error, std::string>) {
    return error;
  } else {
    return testing::PrintToString(error);
  }
}

/// Ends the test as failed.
[[noreturn]] void abandon(const std::string& why, std::source_location where = std::source_location::current());

/// The value of a result. An error ends the test, with its text.
template <class T, class E>
T must(tq_base::Result<T, E> result, std::source_location where = std::source_location::current()) {
  if (!result) abandon("unexpected error: " + text_of(result.error()), where);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

template <class T>
T must(std::optional<T> value, std::source_location where = std::source_location::current()) {
  if (!value) abandon("a value is missing", where);
  return std::move(*value);
}

/// The text of a result's error, or "(no error)".
template <class T, class E>
std::string error_text(const tq_base::Result<T, E>& result) {
  return result ? "(no error)" : text_of(result.error());
}

tq_base::Json json(std::string_view text, std::source_location where = std::source_location::current());

/// Waits for what another thread or process brings about. False only after a time that no healthy run needs.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

}  // namespace tq_test
