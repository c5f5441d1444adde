#include "target.hpp"

#include <cstdlib>
#include <iostream>

namespace tq_fuzz {

std::vector<Target> all_targets() {
  return {ipc_target(),        bundle_target(),      vault_target(),       replies_target(),  mcp_target(),
          mcp_server_target(), llm_replies_target(), stt_replies_target(), scrubber_target(), pipeline_target()};
}

void require(bool promise, std::source_location where) {
  if (promise) return;
  std::cerr << where.file_name() << ':' << where.line() << ": broken promise\n";
  std::abort();
}

}  // namespace tq_fuzz
