#pragma once

#include "tq_base/json.hpp"
#include "tq_base/process.hpp"

namespace tq_test {

using tq_base::Json;

/// A running tq-drive: the real core with no window, asked as the Hub asks it. Destroying it kills the process.
class CoreDriver {
 public:
  explicit CoreDriver(const std::filesystem::path& data_dir);

  void send(const Json& id, std::string_view command, const Json& arguments);
  /// The next answer, whole. Nothing when the time is over, or the process has ended and all it said is read.
  std::optional<Json> next_answer(const tq_base::WaitLimit& limit = {});
  /// The answer to a command, with no other in flight: `{"id": …, "ok": …}` or `{"id": …, "error": "…"}`.
  Json answer(std::string_view command, const Json& arguments = Json::object(), const tq_base::WaitLimit& limit = {});
  /// The result of a command, with no other in flight. An error ends the test.
  Json ok(std::string_view command, const Json& arguments = Json::object());

  void kill() { process_->kill(); }
  int pid() const { return process_->pid(); }

 private:
  std::unique_ptr<tq_base::ChildProcess> process_;
  std::string unread_;
};

}  // namespace tq_test
