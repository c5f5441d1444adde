#include "tq_test/core_driver.hpp"

#include <array>
#include <format>

#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_test {

CoreDriver::CoreDriver(const std::filesystem::path& data_dir)
    : process_(must(tq_base::ChildProcess::spawn({.program = built_program("tq-drive"),
                                                  .arguments = {"--data-dir", data_dir},
                                                  .environment = {{"SPDLOG_LEVEL", "error"}},
                                                  .errors = tq_base::Redirect::Inherit}))) {}

void CoreDriver::send(const Json& id, std::string_view command, const Json& arguments) {
  must(process_->write_input(Json::object({{"id", id}, {"cmd", command}, {"args", arguments}}).dump() + "\n"));
}

std::optional<Json> CoreDriver::next_answer(const tq_base::WaitLimit& limit) {
  while (true) {
    if (const std::size_t end = unread_.find('\n'); end != std::string::npos) {
      Json line = json(std::string_view(unread_).substr(0, end));
      unread_.erase(0, end + 1);
      if (line.find("id")) return line;
      continue;
    }
    std::array<char, 16384> block;
    const std::size_t count = process_->read_output(block, limit).value_or(0);
    if (count == 0) return std::nullopt;
    unread_.append(block.data(), count);
  }
}

Json CoreDriver::answer(std::string_view command, const Json& arguments, const tq_base::WaitLimit& limit) {
  send(0, command, arguments);
  auto answer = next_answer(limit);
  if (!answer) abandon(std::format("{}: no answer, in time or at all", command));
  return *std::move(answer);
}

Json CoreDriver::ok(std::string_view command, const Json& arguments) {
  const Json answer = this->answer(command, arguments);
  if (!answer.find("ok")) abandon(std::format("{}: {}", command, answer.dump()));
  return answer["ok"];
}

}  // namespace tq_test
