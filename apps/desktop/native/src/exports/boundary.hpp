#pragma once

#include <exception>
#include <format>

#include "exports/runtime.hpp"
#include "json_text.hpp"
#include "tq_base/log.hpp"
#include "tq_native/tq_mac.h"

// What every function of the C interface needs.
namespace tq_native {

/// Ill-formed UTF-8 is repaired.
std::string borrowed_text(const char* text, std::string_view if_null = {});

/// These three allocate with `malloc`, for `tq_mac_free_string`.
char* allocate_c_string(const std::string& text);
/// Null when it can't be encoded.
char* allocate_reply(const tq_base::Json& reply);
void store_error(char** error, const std::string& message);

/// A record's reply, without the fields that are absent.
template <class Record>
char* allocate_record(const Record& record) {
  return allocate_reply(without_nulls(tq_base::to_json(record)));
}

inline void clear_error(char** error) {
  if (error) *error = nullptr;
}

template <class... Values>
void log_line(tq_base::log::Level level, std::format_string<Values...> format, Values&&... values) {
  tq_base::log::write(level, "tq_native", "[Quelvo] " + std::format(format, std::forward<Values>(values)...), {});
}

/// Runs `work(runtime)`. With no back end, or after an exception, which must not reach C, the result is `failure`.
template <class T, class Work>
T with_runtime(T failure, Work work) {
  try {
    BridgeRuntime* runtime = BridgeRuntime::shared();
    return runtime ? work(*runtime) : failure;
  } catch (const std::exception& exception) {
    tq_base::log::error("tq_native", "[Quelvo] native call failed", {{"error", exception.what()}});
    return failure;
  }
}

template <class Work>
void with_runtime(Work work) {
  with_runtime(false, [&](BridgeRuntime& runtime) {
    work(runtime);
    return true;
  });
}

}  // namespace tq_native
