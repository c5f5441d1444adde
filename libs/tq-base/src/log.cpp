#include "tq_base/log.hpp"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "tq_base/guarded.hpp"
#include "tq_base/json.hpp"

namespace tq_base::log {
namespace {

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warn: return spdlog::level::warn;
    case Level::Error: break;
  }
  return spdlog::level::err;
}

Guarded<Observer>& observer() {
  static Guarded<Observer> current;
  return current;
}

std::shared_ptr<spdlog::logger> logger_for(const std::string& target) {
  static std::mutex registering;
  const std::scoped_lock lock(registering);
  auto logger = spdlog::get(target);
  return logger ? logger : spdlog::stderr_logger_mt(target);
}

/// A value is quoted where it could pass for another field or another line.
std::string line_of(std::string_view message, Fields fields) {
  std::string line(message);
  for (const Field& field : fields) {
    const bool plain = !field.value.empty() && field.value.find_first_of(" \"=\n\r\x1b") == std::string::npos;
    line.append(" ").append(field.key).append("=").append(plain ? field.value : Json(field.value).dump());
  }
  return line;
}

}  // namespace

void init(Level default_level) {
  spdlog::set_pattern("%Y-%m-%dT%H:%M:%S.%eZ %l %n: %v", spdlog::pattern_time_type::utc);
  spdlog::set_level(to_spdlog(default_level));
  spdlog::cfg::load_env_levels();
}

void write(Level level, std::string_view target, std::string_view message, Fields fields) {
  const std::string line = line_of(message, fields);
  if (const auto watching = observer().lock(); *watching) (*watching)(level, target, line);
  logger_for(std::string(target))->log(to_spdlog(level), spdlog::string_view_t(line));
}

void set_observer(Observer next) { observer().replace(std::move(next)); }

}  // namespace tq_base::log
