#include "driver.hpp"

#include <array>
#include <format>

#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_faults {

using tq_test::must;

Driver::Driver(const std::filesystem::path& data_dir)
    : process_(must(tq_base::ChildProcess::spawn({.program = tq_test::built_program("tq-drive"),
                                                  .arguments = {"--data-dir", data_dir},
                                                  .environment = {{"SPDLOG_LEVEL", "error"}},
                                                  .errors = tq_base::Redirect::Inherit}))) {}

void Driver::send(const Json& id, std::string_view command, const Json& arguments) {
  must(process_->write_input(Json::object({{"id", id}, {"cmd", command}, {"args", arguments}}).dump() + "\n"));
}

std::optional<Json> Driver::next_answer(const tq_base::WaitLimit& limit) {
  while (true) {
    if (const std::size_t end = unread_.find('\n'); end != std::string::npos) {
      Json line = tq_test::json(std::string_view(unread_).substr(0, end));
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

Json Driver::ok(std::string_view command, const Json& arguments) {
  send(0, command, arguments);
  const auto answer = next_answer();
  if (!answer || !answer->find("ok"))
    tq_test::abandon(std::format("{}: {}", command, answer ? answer->dump() : "the core has ended"));
  return (*answer)["ok"];
}

}  // namespace tq_faults
