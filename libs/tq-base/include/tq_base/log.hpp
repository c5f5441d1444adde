#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

/// Structured events on standard error: `log::warn("tq_llm::registry", "provider failed", {{"id", id}})`.
/// Messages are short lower-case phrases. No secret and none of the user's words belong in one.
namespace tq_base::log {

enum class Level { Debug, Info, Warn, Error };

struct Field {
  Field(std::string_view key, std::string_view value) : key(key), value(value) {}
  template <class Number>
    requires std::is_arithmetic_v<Number>
  Field(std::string_view key, Number number)
      : key(key),
        value(std::is_same_v<Number, bool> ? (number != Number{} ? "true" : "false") : std::to_string(number)) {}

  std::string_view key;
  std::string value;
};
using Fields = std::initializer_list<Field>;

/// Sets the level below which events are dropped. `SPDLOG_LEVEL` overrides it, also for single targets:
/// "warn,tq_llm::registry=debug".
void init(Level default_level);

void write(Level level, std::string_view target, std::string_view message, Fields fields);

inline void debug(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Debug, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Info, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Warn, target, message, fields);
}
inline void error(std::string_view target, std::string_view message, Fields fields = {}) {
  write(Level::Error, target, message, fields);
}

/// Shows every event to `observer`, whatever the filter, one at a time. An empty one ends that.
using Observer = std::function<void(Level level, std::string_view target, std::string_view line)>;
void set_observer(Observer observer);

}  // namespace tq_base::log
