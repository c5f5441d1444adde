#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace tq_fuzz {

struct Target {
  std::string name;
  /// Takes any bytes. It ends the process when a reader breaks a promise.
  void (*run)(std::string_view input) = nullptr;
  std::vector<std::string> seeds;
};

std::vector<Target> all_targets();

Target ipc_target();
Target bundle_target();
Target vault_target();
Target replies_target();
Target mcp_target();
Target mcp_server_target();
Target llm_replies_target();
Target stt_replies_target();
Target scrubber_target();
Target pipeline_target();

void require(bool promise, std::source_location where = std::source_location::current());

}  // namespace tq_fuzz
