#include "tq_test/check.hpp"

#include <format>
#include <thread>

#include "tq_base/time.hpp"
#include "tq_base/uuid.hpp"

namespace tq_base {

void PrintTo(const Json& json, std::ostream* out) { *out << json.dump(); }
void PrintTo(const Uuid& id, std::ostream* out) { *out << id.to_string(); }
void PrintTo(const Timestamp& time, std::ostream* out) { *out << time.to_rfc3339(); }

}  // namespace tq_base

namespace tq_test {

using namespace std::chrono_literals;

void abandon(const std::string& why, std::source_location where) {
  throw std::runtime_error(std::format("{}:{}: {}", where.file_name(), where.line(), why));
}

tq_base::Json json(std::string_view text, std::source_location where) {
  return must(tq_base::Json::parse(text), where);
}

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (auto pause = 1ms; !condition(); pause = std::min(pause * 2, 32ms)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(pause);
  }
  return true;
}

}  // namespace tq_test
